/*
 * Converts between RIFF/WAVE bytes and Audio. decodeWav checks the 12-byte RIFF header, walks the
 * chunks keeping the last fmt and data chunks, validates the format against the supported
 * encodings, then de-interleaves frames into one float vector per channel. encodeWav always writes
 * the same layout: RIFF header, a fmt chunk of 16 bytes for PCM or 18 for float followed by a fact
 * chunk, then the data chunk with interleaved samples and a pad byte when its length is odd.
 * readWavFile and writeWavFile add file I/O around these and put the path into error messages.
 */
#include "tools/hostkit/wav.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tarvi::host {
namespace {

constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t formatFloat = 3;
constexpr std::uint16_t formatExtensible = 0xFFFE;
constexpr std::size_t plainFormatSize = 16;
// Body size from which the sub-format GUID at offset 24 can be read.
constexpr std::size_t extensibleFormatSize = 40;
// The extensible header names its format by a GUID whose first two bytes are
// the plain format code and whose other fourteen are always these.
constexpr std::uint8_t subFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10,
                                            0x00, 0x80, 0x00, 0x00, 0xAA,
                                            0x00, 0x38, 0x9B, 0x71};

std::uint16_t read16(const std::uint8_t* p) {
  // p[1] is promoted to int before the shift, so the high byte keeps its bits.
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(read16(p)) |
         static_cast<std::uint32_t>(read16(p + 2)) << 16;
}

void append16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void append32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  append16(out, value & 0xFFFF);
  append16(out, value >> 16);
}

void appendTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

int bitsOf(SampleFormat format) {
  switch (format) {
    case SampleFormat::pcm16:
      return 16;
    case SampleFormat::pcm24:
      return 24;
    case SampleFormat::float32:
      return 32;
  }
  // Reached only for a value outside the enum; such audio is treated as 32-bit.
  return 32;
}

float decodeSample(const std::uint8_t* p, SampleFormat format) {
  switch (format) {
    case SampleFormat::pcm16:
      // -32768 maps to exactly -1.0 and 32767 to about 0.99997.
      return static_cast<float>(static_cast<std::int16_t>(read16(p))) /
             32768.0f;
    case SampleFormat::pcm24: {
      // Shift the three bytes to the top of a 32-bit word to extend the sign.
      const auto word =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                    static_cast<std::uint32_t>(p[1]) << 16 |
                                    static_cast<std::uint32_t>(p[2]) << 24);
      // The arithmetic right shift brings the sign back down: bytes FF FF FF form 0xFFFFFF00,
      // which is -256, and shifted gives -1, or -1 / 8388608.
      return static_cast<float>(word >> 8) / 8388608.0f;
    }
    case SampleFormat::float32:
      return std::bit_cast<float>(read32(p));
  }
  return 0;
}

// Scales to the integer range of `bits`, rounding and limiting.
std::int32_t toPcm(float sample, int bits) {
  if (!std::isfinite(sample)) return 0;
  // 16 bits give a scale of 32768; the clamp then allows -32768 to 32767. So 1.0 becomes 32767,
  // -1.0 becomes -32768 and 0.5 becomes 16384.
  const double scale = std::ldexp(1.0, bits - 1);
  const double scaled = std::round(static_cast<double>(sample) * scale);
  return static_cast<std::int32_t>(std::clamp(scaled, -scale, scale - 1));
}

void encodeSample(std::vector<std::uint8_t>& out, float sample,
                  SampleFormat format) {
  switch (format) {
    case SampleFormat::pcm16:
      append16(out, static_cast<std::uint32_t>(toPcm(sample, 16)));
      return;
    case SampleFormat::pcm24: {
      // The two's-complement word keeps only its low three bytes, so -1 becomes FF FF FF.
      const auto value = static_cast<std::uint32_t>(toPcm(sample, 24));
      out.push_back(static_cast<std::uint8_t>(value));
      out.push_back(static_cast<std::uint8_t>(value >> 8));
      out.push_back(static_cast<std::uint8_t>(value >> 16));
      return;
    }
    case SampleFormat::float32:
      append32(out, std::bit_cast<std::uint32_t>(sample));
      return;
  }
}

// Holds only the fields decodeWav checks; the average byte rate at body offset 8 is not read.
struct FormatChunk {
  std::uint16_t code = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bits = 0;
};

bool readFormat(const std::uint8_t* body, std::uint32_t size,
                FormatChunk& format, std::string& error) {
  if (size < plainFormatSize) {
    error = "format chunk too short";
    return false;
  }
  format.code = read16(body);
  format.channels = read16(body + 2);
  format.sampleRate = read32(body + 4);
  format.blockAlign = read16(body + 12);
  format.bits = read16(body + 14);
  // A plain header's code is used as stored.
  if (format.code != formatExtensible) return true;
  if (size < extensibleFormatSize) {
    error = "extensible format chunk too short";
    return false;
  }
  // The GUID follows the extension size, valid-bits and channel-mask fields of the extensible
  // body.
  const std::uint8_t* subFormat = body + 24;
  if (std::memcmp(subFormat + 2, subFormatTail, sizeof(subFormatTail)) != 0) {
    error = "unknown extensible sub-format";
    return false;
  }
  // Replacing the code with the GUID's first two bytes lets sampleFormatOf treat an extensible
  // header like a plain one.
  format.code = read16(subFormat);
  return true;
}

bool sampleFormatOf(const FormatChunk& chunk, SampleFormat& format) {
  // Only PCM 16, PCM 24 and float 32 are accepted; any other code or bit depth fails.
  if (chunk.code == formatPcm && chunk.bits == 16) {
    format = SampleFormat::pcm16;
  } else if (chunk.code == formatPcm && chunk.bits == 24) {
    format = SampleFormat::pcm24;
  } else if (chunk.code == formatFloat && chunk.bits == 32) {
    format = SampleFormat::float32;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool decodeWav(std::span<const std::uint8_t> bytes, Audio& audio,
               std::string& error) {
  constexpr std::size_t riffHeaderSize = 12;
  constexpr std::size_t chunkHeaderSize = 8;
  // The RIFF size field at offset 4 is not checked; the chunk walk relies on the real length of
  // bytes.
  if (bytes.size() < riffHeaderSize ||
      std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }

  FormatChunk format;
  bool haveFormat = false;
  std::span<const std::uint8_t> data;
  bool haveData = false;
  // The walk ends when fewer than 8 bytes remain, so a short tail after the last chunk is ignored.
  for (std::size_t pos = riffHeaderSize;
       pos + chunkHeaderSize <= bytes.size();) {
    const std::uint8_t* header = bytes.data() + pos;
    const std::uint32_t size = read32(header + 4);
    const std::size_t body = pos + chunkHeaderSize;
    // Subtracting on the right avoids overflowing body + size. The loop condition already
    // guarantees body <= bytes.size().
    if (size > bytes.size() - body) {
      error = "chunk '" + std::string(header, header + 4) +
              "' runs past the end of the file";
      return false;
    }
    // A repeated fmt or data chunk replaces the earlier one.
    if (std::memcmp(header, "fmt ", 4) == 0) {
      if (!readFormat(bytes.data() + body, size, format, error)) return false;
      haveFormat = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      data = bytes.subspan(body, size);
      haveData = true;
    }
    // Chunks are padded to an even length.
    pos = body + size + (size & 1);
  }
  if (!haveFormat) {
    error = "no format chunk";
    return false;
  }
  if (!haveData) {
    error = "no data chunk";
    return false;
  }

  SampleFormat sampleFormat;
  if (!sampleFormatOf(format, sampleFormat)) {
    error = "unsupported sample format " + std::to_string(format.code) +
            " with " + std::to_string(format.bits) +
            " bits (PCM 16 or 24 bits, or float 32 bits)";
    return false;
  }
  if (format.channels != 1 && format.channels != 2) {
    error =
        std::to_string(format.channels) + " channels (only mono and stereo)";
    return false;
  }
  if (format.sampleRate == 0) {
    error = "sample rate 0";
    return false;
  }
  // 24 bits give 3 bytes per sample, so a stereo frame is 6 bytes.
  const std::size_t bytesPerSample = format.bits / 8u;
  const std::size_t frameSize = bytesPerSample * format.channels;
  if (format.blockAlign != frameSize) {
    error = "block size " + std::to_string(format.blockAlign) +
            " does not match the channels and bits";
    return false;
  }
  // Stereo 16-bit has 4-byte frames, so a 10-byte data chunk fails here.
  if (data.size() % frameSize != 0) {
    error = "data chunk ends within a frame";
    return false;
  }

  const std::size_t frames = data.size() / frameSize;
  Audio decoded;
  decoded.sampleRate = format.sampleRate;
  decoded.format = sampleFormat;
  decoded.channels.assign(format.channels, std::vector<float>(frames));
  for (std::size_t frame = 0; frame < frames; ++frame)
    for (std::size_t c = 0; c < format.channels; ++c)
      decoded.channels[c][frame] = decodeSample(
          data.data() + frame * frameSize + c * bytesPerSample, sampleFormat);
  // audio is written only after every check has passed.
  audio = std::move(decoded);
  return true;
}

std::vector<std::uint8_t> encodeWav(const Audio& audio) {
  // Every format other than float32 is written as integer PCM.
  const bool isFloat = audio.format == SampleFormat::float32;
  const auto channels = static_cast<std::uint32_t>(audio.channels.size());
  const auto bits = static_cast<std::uint32_t>(bitsOf(audio.format));
  const std::uint32_t frameSize = channels * bits / 8;
  const auto frames = static_cast<std::uint32_t>(audio.frames());
  const std::uint32_t dataSize = frames * frameSize;
  // Float files carry the extension size field and a fact chunk, as the
  // format asks of every non-PCM encoding.
  const std::uint32_t formatSize = isFloat ? 18 : 16;
  const std::uint32_t factSize = isFloat ? 12 : 0;
  // "WAVE" (4), the fmt header (8) and body, the fact chunk (12 = 8 + 4), the data header (8), the
  // samples and the pad. For 1 s of stereo 16-bit at 48000 Hz: dataSize 192000, riffSize 192036,
  // and the file is 192044 bytes.
  const std::uint32_t riffSize =
      4 + 8 + formatSize + factSize + 8 + dataSize + (dataSize & 1);

  std::vector<std::uint8_t> out;
  // Adding the 8-byte RIFF header gives the exact file size, so out never reallocates.
  out.reserve(riffSize + 8);
  appendTag(out, "RIFF");
  append32(out, riffSize);
  appendTag(out, "WAVE");
  appendTag(out, "fmt ");
  append32(out, formatSize);
  append16(out, isFloat ? formatFloat : formatPcm);
  append16(out, channels);
  append32(out, audio.sampleRate);
  // Average bytes per second: 48000 Hz times a 4-byte frame gives 192000.
  append32(out, audio.sampleRate * frameSize);
  append16(out, frameSize);
  append16(out, bits);
  if (isFloat) {
    // Extension size 0, the two extra bytes that make formatSize 18.
    append16(out, 0);
    appendTag(out, "fact");
    append32(out, 4);
    // The fact chunk holds the frame count.
    append32(out, frames);
  }
  appendTag(out, "data");
  append32(out, dataSize);
  // Frame-major order interleaves the channels, matching the order decodeWav reads.
  for (std::uint32_t frame = 0; frame < frames; ++frame)
    for (const std::vector<float>& channel : audio.channels)
      encodeSample(out, channel[frame], audio.format);
  // A mono 24-bit file with one frame has 3 data bytes and gets one pad byte.
  if (dataSize & 1) out.push_back(0);
  return out;
}

bool readWavFile(const std::string& path, Audio& audio, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
  // bad() is checked rather than fail(), because reading to end of file sets only eofbit and
  // failbit.
  if (file.bad()) {
    error = "cannot read " + path;
    return false;
  }
  if (!decodeWav(bytes, audio, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool writeWavFile(const std::string& path, const Audio& audio,
                  std::string& error) {
  const std::vector<std::uint8_t> bytes = encodeWav(audio);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Checking after close also catches a failure while flushing buffered bytes, and a failed open
  // leaves the stream failed after the write as well.
  file.close();
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tarvi::host
