// WAV reading and writing: exact round trips for every supported encoding,
// the bytes of a written file, files from other writers and the files that
// are refused.
#include "tools/hostkit/wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tarvi::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian: the low byte goes first and bits above 16 are dropped. 8000 (0x1F40) gives 0x40,
// 0x1F.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The low half goes first, then the high half, so 8000 gives 40 1F 00 00.
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Byte by byte: GCC 12 warns falsely about vector inserts here.
void putBytes(Bytes& b, const Bytes& more) {
  for (std::uint8_t byte : more) b.push_back(byte);
}
// Exactly four characters are written, with no terminator.
void putTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}
// The size field holds the body's real length. An odd body gets one zero byte of padding after it,
// so "abc" has size 3 and takes 4 bytes.
void putChunk(Bytes& b, const char* tag, const Bytes& body) {
  putTag(b, tag);
  put32(b, static_cast<std::uint32_t>(body.size()));
  putBytes(b, body);
  if (body.size() & 1) b.push_back(0);
}
// The RIFF size counts "WAVE" plus every chunk with its header and padding. Chunks go in the given
// order, so a test can put other chunks before and after the format and data.
Bytes riff(const std::vector<std::pair<const char*, Bytes>>& chunks) {
  Bytes body;
  putTag(body, "WAVE");
  for (const auto& [tag, content] : chunks) putChunk(body, tag, content);
  Bytes file;
  putTag(file, "RIFF");
  put32(file, static_cast<std::uint32_t>(body.size()));
  putBytes(file, body);
  return file;
}
// The 16-byte plain format body. For one 16-bit channel at 48000 Hz the byte rate is 48000 * 1 *
// 16 / 8 = 96000 and the block align is 2.
Bytes plainFormat(std::uint16_t code, std::uint16_t channels,
                  std::uint32_t rate, std::uint16_t bits) {
  Bytes f;
  put16(f, code);
  put16(f, channels);
  put32(f, rate);
  put32(f, rate * channels * bits / 8);
  put16(f, static_cast<std::uint16_t>(channels * bits / 8));
  put16(f, bits);
  return f;
}

// One encoding, channel count and sample list to take through a round trip.
struct RoundTripCase {
  SampleFormat format;
  int channels;
  std::vector<float> samples;  // of the first channel; the second has them
                               // in reverse order
};

class WavRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Encodes the audio, decodes the bytes and expects the rate, the format and every sample back
// exactly.
TEST_P(WavRoundTrip, DecodingWhatWasEncodedGivesTheSameSamples) {
  const RoundTripCase& c = GetParam();
  Audio audio;
  audio.sampleRate = 44100;
  audio.format = c.format;
  for (int ch = 0; ch < c.channels; ++ch) {
    std::vector<float> channel = c.samples;
    // Give each channel its own order so that a swap would show.
    if (ch == 1) std::reverse(channel.begin(), channel.end());
    audio.channels.push_back(channel);
  }
  Audio decoded;
  std::string error;
  ASSERT_TRUE(decodeWav(encodeWav(audio), decoded, error)) << error;
  EXPECT_EQ(decoded.sampleRate, 44100u);
  EXPECT_EQ(decoded.format, c.format);
  ASSERT_EQ(decoded.channels.size(), audio.channels.size());
  for (std::size_t ch = 0; ch < audio.channels.size(); ++ch)
    EXPECT_EQ(decoded.channels[ch], audio.channels[ch]) << "channel " << ch;
}

// PCM values are the ones the format can hold: k / 2^(bits-1), the range's
// ends included. Float takes any value, odd ones too.
INSTANTIATE_TEST_SUITE_P(
    Formats, WavRoundTrip,
    ::testing::Values(
        RoundTripCase{SampleFormat::pcm16,
                      1,
                      {-1.0f, -0.5f, 0.0f, 1.0f / 32768, 32767.0f / 32768}},
        RoundTripCase{SampleFormat::pcm16, 2, {0.25f, -3.0f / 32768, 0.75f}},
        RoundTripCase{SampleFormat::pcm24,
                      1,
                      {-1.0f, 8388607.0f / 8388608, -1.0f / 8388608}},
        RoundTripCase{
            SampleFormat::pcm24, 2, {0.5f, 12345.0f / 8388608, -0.125f, 0.0f}},
        RoundTripCase{SampleFormat::float32, 1, {1.5f, -8.25f, 1e-30f, 0.1f}},
        RoundTripCase{
            SampleFormat::float32,
            2,
            {std::numeric_limits<float>::infinity(), -0.0f, 3.0e38f}}));

// The RIFF size 40 is 4 for "WAVE", 8 + 16 for the format chunk and 8 + 4 for the data chunk.
// Samples scale by 32768: 0.5 gives 16384 (0x4000) and -1 gives -32768 (0x8000), each low byte
// first.
TEST(WavEncode, SixteenBitMonoFileHasTheCanonicalLayout) {
  Audio audio;
  audio.sampleRate = 8000;
  audio.format = SampleFormat::pcm16;
  audio.channels = {{0.5f, -1.0f}};
  const Bytes expected = {'R',  'I',  'F',  'F', 40, 0, 0, 0,
                          'W',  'A',  'V',  'E',               //
                          'f',  'm',  't',  ' ', 16, 0, 0, 0,  //
                          1,    0,    1,    0,  // PCM, one channel
                          0x40, 0x1F, 0,    0,  // 8000 Hz
                          0x80, 0x3E, 0,    0,  // 16000 bytes per second
                          2,    0,    16,   0,  // 2 bytes per frame, 16 bits
                          'd',  'a',  't',  'a', 4,  0, 0, 0,  //
                          0x00, 0x40, 0x00, 0x80};             // 16384, -32768
  EXPECT_EQ(encodeWav(audio), expected);
}

// 1.5 and 0.99999 both give 32767 / 32768, the largest value 16 bits hold. -2 gives -1, and NaN
// and negative infinity become 0.
TEST(WavEncode, PcmLimitsOutOfRangeAndNonFiniteSamples) {
  Audio audio;
  audio.format = SampleFormat::pcm16;
  audio.channels = {{1.5f, -2.0f, std::nanf(""),
                     -std::numeric_limits<float>::infinity(), 0.99999f}};
  Audio decoded;
  std::string error;
  ASSERT_TRUE(decodeWav(encodeWav(audio), decoded, error)) << error;
  const std::vector<float> expected = {32767.0f / 32768, -1.0f, 0.0f, 0.0f,
                                       32767.0f / 32768};
  EXPECT_EQ(decoded.channels[0], expected);
}

TEST(WavDecode, ReadsExtensibleTwentyFourBitStereoPastOtherChunks) {
  // An extensible format (0xFFFE) with its 22-byte extension: 24 valid bits, a channel mask of 3
  // and the sub-format bytes of pcmGuid.
  Bytes format = plainFormat(0xFFFE, 2, 96000, 24);
  put16(format, 22);   // extension size
  put16(format, 24);   // valid bits
  put32(format, 0x3);  // front left and right
  const Bytes pcmGuid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                         0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  putBytes(format, pcmGuid);
  // Frames interleave left and right; each sample takes three bytes, low byte first.
  const Bytes data = {0x00, 0x00, 0x80,                // left: -8388608
                      0xFF, 0xFF, 0x7F,                // right: 8388607
                      0x01, 0x00, 0x00,                // left: 1
                      0xFF, 0xFF, 0xFF};               // right: -1
  // The decoder has to skip the padded LIST chunk before the format chunk and ignore the cue chunk
  // after the data.
  const Bytes file = riff({{"LIST", {'a', 'b', 'c'}},  // odd, so padded
                           {"fmt ", format},
                           {"data", data},
                           {"cue ", {0, 0, 0, 0}}});
  Audio audio;
  std::string error;
  ASSERT_TRUE(decodeWav(file, audio, error)) << error;
  EXPECT_EQ(audio.sampleRate, 96000u);
  EXPECT_EQ(audio.format, SampleFormat::pcm24);
  ASSERT_EQ(audio.channels.size(), 2u);
  // 24-bit samples scale by 8388608, so -8388608 reads as exactly -1.
  EXPECT_EQ(audio.channels[0], (std::vector<float>{-1.0f, 1.0f / 8388608}));
  EXPECT_EQ(audio.channels[1],
            (std::vector<float>{8388607.0f / 8388608, -1.0f / 8388608}));
}

// Every bad file is refused with a reason, and the Audio passed in keeps its rate and samples.
TEST(WavDecode, RefusesWhatItCannotReadAndKeepsTheAudio) {
  const Bytes mono16 = plainFormat(1, 1, 48000, 16);
  Bytes badAlign = mono16;
  // Offset 12 of the format body holds the block align. It comes after the 2-byte code, the 2-byte
  // channel count and two 4-byte rates.
  badAlign[12] = 4;  // block align of 4 for one 16-bit channel
  // Extensible like the good file, but with the sixteen bytes 0 to 15 as its sub-format.
  Bytes guidOther = plainFormat(0xFFFE, 1, 48000, 16);
  put16(guidOther, 22);
  put16(guidOther, 16);
  put32(guidOther, 0x4);
  for (int i = 0; i < 16; ++i) guidOther.push_back(static_cast<uint8_t>(i));
  Bytes truncated = riff({{"fmt ", mono16}, {"data", {1, 2, 3, 4}}});
  // The data chunk, last in the file, declares 4 bytes but keeps only 2; the RIFF size is left as
  // it was.
  truncated.resize(truncated.size() - 2);
  // A last chunk whose size would wrap a 32-bit position past the end.
  Bytes hugeChunk =
      riff({{"fmt ", mono16}, {"data", {0, 0}}, {"junk", Bytes(4, 0)}});
  // The junk chunk is last, so its size field is the four bytes just before its 4-byte body, and
  // all of them become 0xFF.
  for (std::size_t i = hugeChunk.size() - 8; i < hugeChunk.size() - 4; ++i)
    hugeChunk[i] = 0xFF;

  // Besides the encodings the round trips use (16-bit and 24-bit PCM and 32-bit float, in one or
  // two channels), 8-bit PCM, 64-bit float and three channels are among the refused cases.
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"empty", {}},
      {"not RIFF", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
      {"no format chunk", riff({{"data", {0, 0}}})},
      {"no data chunk", riff({{"fmt ", mono16}})},
      {"8-bit PCM",
       riff({{"fmt ", plainFormat(1, 1, 48000, 8)}, {"data", {0x80}}})},
      {"64-bit float",
       riff({{"fmt ", plainFormat(3, 1, 48000, 64)}, {"data", Bytes(8, 0)}})},
      {"three channels",
       riff({{"fmt ", plainFormat(1, 3, 48000, 16)}, {"data", Bytes(6, 0)}})},
      {"sample rate 0",
       riff({{"fmt ", plainFormat(1, 1, 0, 16)}, {"data", {0, 0}}})},
      {"block align mismatch", riff({{"fmt ", badAlign}, {"data", {0, 0}}})},
      {"partial frame",
       riff({{"fmt ", plainFormat(1, 2, 48000, 16)}, {"data", {0, 0, 0}}})},
      {"short format chunk", riff({{"fmt ", {1, 0, 1, 0}}, {"data", {0, 0}}})},
      {"unknown sub-format", riff({{"fmt ", guidOther}, {"data", {0, 0}}})},
      {"data past the end", truncated},
      {"chunk size near 4 GiB", hugeChunk},
  };
  // Each case starts from the same sentinel rate and samples, which are checked afterwards.
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    Audio audio;
    audio.sampleRate = 1234;
    audio.channels = {{0.5f}};
    std::string error;
    EXPECT_FALSE(decodeWav(bytes, audio, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(audio.sampleRate, 1234u);
    EXPECT_EQ(audio.channels, (std::vector<std::vector<float>>{{0.5f}}));
  }
}

// A file cut anywhere, as a broken download or a full disk leaves it: every
// cut that loses part of the format or the data is refused with a reason,
// and a cut after the data still gives all of the samples.
TEST(WavDecode, AFileCutAnywhereIsRefusedOrReadWhole) {
  // The samples interleave, so the left channel holds 1 and 3 and the right holds 2 and 4.
  const Bytes data = {1, 0, 2, 0, 3, 0, 4, 0};  // two stereo frames
  const Bytes file = riff({{"LIST", {'a', 'b', 'c'}},
                           {"fmt ", plainFormat(1, 2, 48000, 16)},
                           {"data", data},
                           {"cue ", {0, 0, 0, 0}}});
  // The cue chunk takes 8 bytes of header and 4 of body.
  const std::size_t dataEnd = file.size() - 12;  // the cue chunk follows
  const std::vector<float> left = {1.0f / 32768, 3.0f / 32768};
  // Every proper prefix is tried, from empty to one byte short.
  for (std::size_t cut = 0; cut < file.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const Bytes prefix(file.begin(), file.begin() + cut);
    Audio audio;
    std::string error;
    if (cut < dataEnd) {
      EXPECT_FALSE(decodeWav(prefix, audio, error));
      EXPECT_FALSE(error.empty());
    } else if (decodeWav(prefix, audio, error)) {
      ASSERT_EQ(audio.channels.size(), 2u);
      EXPECT_EQ(audio.channels[0], left);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(WavFile, WritesAndReadsBackThroughTheFileSystem) {
  // The file goes under the test's temporary directory.
  const std::string path = ::testing::TempDir() + "hosttools_wav_test.wav";
  Audio audio;
  audio.sampleRate = 22050;
  audio.format = SampleFormat::pcm24;
  // Quarters and eighths are exact in 24-bit PCM, so the samples read back compare equal.
  audio.channels = {{0.25f, -0.5f, 0.125f}};
  std::string error;
  ASSERT_TRUE(writeWavFile(path, audio, error)) << error;
  Audio read;
  ASSERT_TRUE(readWavFile(path, read, error)) << error;
  EXPECT_EQ(read.channels, audio.channels);
  // The failure message names the missing path.
  EXPECT_FALSE(readWavFile(path + ".missing", read, error));
  EXPECT_NE(error.find(".missing"), std::string::npos);
}

}  // namespace
}  // namespace tarvi::host
