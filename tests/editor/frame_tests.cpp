// The audio frame that each tick posts to a ready page, and the activity
// gate that brings the page's pictures to rest.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cwctype>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tests/editor/fake_webview2/editor_fixture.h"
#include "tests/engine/audio_block.h"
#include "tools/hostkit/memory_stream.h"
#include "tools/hostkit/parameter_changes.h"
#include "tools/hostkit/state_bytes.h"

namespace {

using fake::EditorTest;

// An attached editor whose page has said it is ready.
class FrameTest : public EditorTest {
 protected:
  // Each test starts from an attached editor whose page said ready exactly once, and nothing has
  // been posted yet, so any frame a test sees comes from its own ticks.
  void SetUp() override {
    EditorTest::SetUp();
    ASSERT_EQ(attach(), Steinberg::kResultOk);
    ASSERT_EQ(sendFromPage(L"tarvi-ready").handlersInvoked, 1);
    ASSERT_TRUE(posted().empty()) << "an empty scene sends no restore";
  }

  // One tick; the frame it posted.
  std::wstring tick() {
    // Counting first lets frames posted before this call be ignored. If no frame arrived, an empty
    // string is returned instead of an older frame, so a comparison fails visibly rather than
    // matching a stale one.
    const std::size_t before = posted().size();
    editor()->tick();
    const std::vector<std::wstring> texts = posted();
    EXPECT_EQ(texts.size(), before + 1) << "one frame per tick";
    return texts.size() > before ? texts.back() : std::wstring();
  }
};

// This uses EditorTest, not FrameTest, so no ready is ever sent. Ticks before ready leave the
// gate's bookkeeping untouched: staleTicks stays 0, and lastBlockCount stays 0 although blockCount
// is 5.
TEST_F(EditorTest, NoFrameBeforeThePageIsReady) {
  ASSERT_EQ(attach(), Steinberg::kResultOk);
  plugin->blockCount.store(5);
  for (int i = 0; i < 3; ++i) editor()->tick();
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(editor()->staleTicks, 0);
  EXPECT_EQ(editor()->lastBlockCount, 0u);
}

// The frame of an untouched plug-in shows the number formats. Levels have six decimals, bpm three,
// detail seven and transportSeconds eight. hostParams are the parameter defaults with up to twelve
// significant digits, so 0.527272727273 carries no trailing zeros. amount, motion and color repeat
// hostParams 0, 2 and 3. gain is four times hostParams[1]: 0.5 gives 2.00000.
TEST_F(FrameTest, FreshPluginFrame) {
  EXPECT_EQ(
      tick(),
      L"{\"type\":\"tarvi-audio\",\"bass\":0.000000,\"mid\":0.000000,"
      L"\"high\":0.000000,\"level\":0.000000,\"pulse\":0.000000,"
      L"\"bpm\":120.000,\"amount\":0.75000,\"gain\":2.00000,"
      L"\"motion\":0.65000,\"color\":0.55000,\"spectrum\":[0.000000,0.000000,"
      L"0.000000,0.000000,0.000000,0.000000,0.000000,0.000000],"
      L"\"centroid\":0.000000,\"flatness\":0.000000,\"flux\":0.000000,"
      L"\"width\":0.000000,\"growth\":[0,0,0,0],\"phaseTime\":0,"
      L"\"soundDriven\":false,\"bypass\":false,\"detail\":[0.0000000,"
      L"0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,"
      L"0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,"
      L"0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,0.0000000,"
      L"0.0000000,0.0000000,0.0000000,0.0000000,0.0000000],"
      L"\"onsets\":[0.000000,0.000000,0.000000],\"pan\":0.000000,"
      L"\"voices\":[0,0,0,0,0,0,0,0],\"hostParams\":[0.75,0.5,0.65,0.55,0,"
      L"0.85,0.8,0.5,0.5,0.5,0.527272727273,0.528571428571,0,0,"
      L"0.924444444444,0.272727272727],\"transportPlaying\":false,"
      L"\"transportSeconds\":0.00000000}");
}

// Most values are binary fractions such as 0.125, so float storage prints them exactly. bpm
// 123.4567 rounds to 123.457, and phaseTime 12345.678901234 is cut to twelve significant digits,
// 12345.6789012. gain 1.00000 is four times params[1] = 0.25.
TEST_F(FrameTest, FrameCarriesEveryPublishedValue) {
  tarvi::Plugin& p = *plugin;
  // A blockCount that differs from the editor's last one (0) counts as a new block, and blockRms
  // 0.1 is loud, so the gate is open and the levels show.
  p.blockCount.store(1);
  p.blockRms.store(0.1f);
  p.bass.store(0.25f);
  p.mid.store(0.5f);
  p.high.store(0.125f);
  p.level.store(0.75f);
  p.pulse.store(1.0f);
  p.bpm.store(123.4567f);
  // Index 4 is the bypass parameter. It is 0.0 here, so the frame shows bypass false and the gate
  // stays open.
  const double params[] = {0.3, 0.25, 0.1, 0.42, 0.0,  0.85,    0.8, 0.5,
                           0.5, 0.5,  0.6, 0.7,  0.25, 1 / 3.0, 0.9, 0.2};
  for (int id = 0; id < tarvi::parameterCount; ++id)
    p.params[id].store(params[id]);
  for (int i = 0; i < tarvi::spectrumBands; ++i)
    p.spectrum[i].store(i * 0.125f);
  p.centroid.store(0.5f);
  p.flatness.store(0.25f);
  p.flux.store(0.0625f);
  p.width.store(0.375f);
  // These check the shortest twelve-digit form: -2.5 stays short, 1/3 becomes 0.333333333333, and
  // 1e-20 switches to exponent form.
  const double growth[] = {0.1, -2.5, 1 / 3.0, 1e-20};
  for (int i = 0; i < 4; ++i) p.growth[i].store(growth[i]);
  p.phaseTime.store(12345.678901234);
  p.soundDriven.store(true);
  for (int i = 0; i < tarvi::detailBands; ++i) p.detail[i].store(i / 32.0f);
  p.onsets[0].store(0.5f);
  p.onsets[1].store(0.25f);
  p.onsets[2].store(1.0f);
  p.pan.store(-0.5f);
  const double voices[] = {1.5, -2, 3.25, 0, 1e-7, 2 / 3.0, 100, -0.001};
  for (int i = 0; i < 8; ++i) p.voices[i].store(voices[i]);
  p.transportPlaying.store(true);
  p.transportSeconds.store(3.25);

  EXPECT_EQ(
      tick(),
      L"{\"type\":\"tarvi-audio\",\"bass\":0.250000,\"mid\":0.500000,"
      L"\"high\":0.125000,\"level\":0.750000,\"pulse\":1.000000,"
      L"\"bpm\":123.457,\"amount\":0.30000,\"gain\":1.00000,"
      L"\"motion\":0.10000,\"color\":0.42000,\"spectrum\":[0.000000,0.125000,"
      L"0.250000,0.375000,0.500000,0.625000,0.750000,0.875000],"
      L"\"centroid\":0.500000,\"flatness\":0.250000,\"flux\":0.062500,"
      L"\"width\":0.375000,\"growth\":[0.1,-2.5,0.333333333333,1e-20],"
      L"\"phaseTime\":12345.6789012,\"soundDriven\":true,\"bypass\":false,"
      L"\"detail\":[0.0000000,0.0312500,0.0625000,0.0937500,0.1250000,"
      L"0.1562500,0.1875000,0.2187500,0.2500000,0.2812500,0.3125000,"
      L"0.3437500,0.3750000,0.4062500,0.4375000,0.4687500,0.5000000,"
      L"0.5312500,0.5625000,0.5937500,0.6250000,0.6562500,0.6875000,"
      L"0.7187500],\"onsets\":[0.500000,0.250000,1.000000],"
      L"\"pan\":-0.500000,\"voices\":[1.5,-2,3.25,0,1e-07,0.666666666667,"
      L"100,-0.001],\"hostParams\":[0.3,0.25,0.1,0.42,0,0.85,0.8,0.5,0.5,0.5,"
      L"0.6,0.7,0.25,0.333333333333,0.9,0.2],\"transportPlaying\":true,"
      L"\"transportSeconds\":3.25000000}");
}

// --- the frame stays JSON ------------------------------------------------

// A strict reader of one JSON text (RFC 8259): true when `text` is exactly
// one value, so "nan", "inf" or a number the grammar does not allow fail it.
class Json {
 public:
  // The single value must use up the whole text, so trailing characters, as in "[1]x", fail.
  static bool valid(std::wstring_view text) {
    Json json{text};
    return json.value() && json.at == text.size();
  }

 private:
  explicit Json(std::wstring_view text) : text(text) {}

  // The position moves only on a match, so failed tries can be chained with other alternatives.
  bool next(wchar_t c) {
    if (at < text.size() && text[at] == c) return ++at, true;
    return false;
  }
  // Succeeds only when at least one digit was consumed.
  bool digits() {
    const std::size_t from = at;
    while (at < text.size() && std::iswdigit(text[at])) ++at;
    return at > from;
  }
  // The first character picks the grammar. Anything unrecognised falls to number(), so "inf" fails
  // at 'i', and "nan" goes to word("null") and fails.
  bool value() {
    if (at == text.size()) return false;
    switch (text[at]) {
      case L'{':
        return members(L'}', true);
      case L'[':
        return members(L']', false);
      case L'"':
        return string();
      case L't':
        return word(L"true");
      case L'f':
        return word(L"false");
      case L'n':
        return word(L"null");
      default:
        return number();
    }
  }
  // Entered with at on the opening bracket. An empty container is accepted at once. A trailing
  // comma fails because value() then meets the closing bracket. Whitespace is never skipped, so
  // only compact text such as the frames passes.
  bool members(wchar_t close, bool named) {
    ++at;
    if (next(close)) return true;
    do {
      if (named && !(string() && next(L':'))) return false;
      if (!value()) return false;
    } while (next(L','));
    return next(close);
  }
  // Raw control characters below 0x20 are refused. A backslash skips the next character without
  // checking that the escape is valid.
  bool string() {
    if (!next(L'"')) return false;
    while (at < text.size() && text[at] != L'"') {
      if (text[at] < 0x20) return false;
      if (text[at] == L'\\') ++at;  // the frame carries no escapes to check
      ++at;
    }
    return next(L'"');
  }
  // substr is clipped at the end of the text, so a truncated "tru" compares unequal and fails.
  bool word(std::wstring_view w) {
    if (text.substr(at, w.size()) != w) return false;
    at += w.size();
    return true;
  }
  // After a leading 0 no further digits are read, so in "[01]" the 1 is left for members(), which
  // then fails for lack of a comma. A '.' or an exponent must be followed by at least one digit,
  // which refuses "[1.]"; "[.5]" fails because no integer part precedes the dot.
  bool number() {
    next(L'-');
    if (!next(L'0') && !digits()) return false;
    if (next(L'.') && !digits()) return false;
    if (next(L'e') || next(L'E')) {
      if (!next(L'+')) next(L'-');
      if (!digits()) return false;
    }
    return true;
  }

  std::wstring_view text;
  std::size_t at = 0;
};

TEST(JsonReader, RefusesWhatJsonParseRefuses) {
  for (const wchar_t* good :
       {L"{\"a\":[0,-1.5,2e-07,1E+3],\"b\":true,\"c\":{}}", L"[]", L"-0"})
    EXPECT_TRUE(Json::valid(good)) << good;
  for (const wchar_t* bad : {L"{\"a\":nan}", L"[inf]", L"[-inf]", L"[1.]",
                             L"[.5]", L"[01]", L"{\"a\":1,}", L"[1]x"})
    EXPECT_FALSE(Json::valid(bad)) << bad;
}

// Whatever a host feeds the plug-in, every published value stays finite, so
// every frame parses: samples that are not finite or far out of range,
// tempos and positions at the ends of their types, automation that is not
// finite, the extreme sample rates and block lengths, and a restored growth
// block at its bounds.
TEST_F(FrameTest, StaysJsonWhateverTheHostFeedsIn) {
  using namespace Steinberg;
  using namespace Steinberg::Vst;
  namespace host = tarvi::host;
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double huge = std::numeric_limits<double>::max();
  constexpr double tiny = std::numeric_limits<double>::denorm_min();

  tarvi::Plugin& p = *plugin;
  // Every parameter that drives the growth at its top.
  host::MemoryStream stream(
      host::StateBytes{}
          .magic(4)
          .f64s(std::vector<double>(16, 1.0))
          .f64s(std::vector<double>{1000, -1000, 1000, 1e12, huge, -1000, 1000,
                                    -1000, -1e12, 1000, -1000, 1000, 1e12})
          .u32(0)
          .bytes);
  // The stream carries magic 4, sixteen parameters at 1.0, thirteen extreme growth values and a
  // trailing 0. setState must accept all of it.
  ASSERT_EQ(p.setState(&stream), kResultOk);
  // The restored parameters set bypass to 1.0 as well; bypass is set back to 0 so the blocks below
  // run with bypass off.
  p.params[tarvi::bypassParameter].store(0);

  // The tables have different lengths (9, 7, 3 and 5) and are indexed by i modulo their size, so
  // each sample meets a different tempo, position and automation value.
  const double samples[] = {nan, inf, -inf, huge, -huge, tiny, 8, -8, 1e-300};
  const double tempos[] = {nan, inf, -inf, huge, -huge, 3.4028235e38, 1e-300};
  const int64 positions[] = {std::numeric_limits<int64>::max(),
                             std::numeric_limits<int64>::min(), 0};
  const double automation[] = {nan, inf, -inf, huge, -huge};
  struct Round {
    double rate;
    int32 length;
  };
  // Lowest rate with one-sample blocks, highest rate with 4096-sample blocks, and lowest rate with
  // 262144-sample blocks.
  const Round rounds[] = {{8000, 1}, {768000, 4096}, {8000, 1 << 18}};
  for (const Round& round : rounds) {
    for (const int32 size : {kSample32, kSample64}) {
      ProcessSetup setup = tarvi::test::processSetup(round.rate, size);
      ASSERT_EQ(p.setupProcessing(setup), kResultOk);
      p.setProcessing(true);
      for (std::size_t i = 0; i < std::size(samples); ++i) {
        ProcessContext context{};
        // Tempo is set on every run, but only even i mark it valid, so odd i hand over a tempo
        // flagged invalid.
        context.state = (i % 2 == 0 ? ProcessContext::kTempoValid : 0) |
                        ProcessContext::kPlaying;
        context.tempo = tempos[i % std::size(tempos)];
        context.projectTimeSamples = positions[i % std::size(positions)];
        // i runs from 0 to 8, so parameters 0 to 8 get automation, including the bypass parameter
        // 4, which receives -huge.
        host::ParamValueQueue queue(static_cast<ParamID>(i % 16));
        queue.points = {{0, automation[i % std::size(automation)]}};
        host::ParameterChanges changes;
        changes.queues.push_back(&queue);
        // Fills every input channel with the sample, alternating in sign, cast to the block's
        // element type. An ASSERT failing in here returns only from the lambda.
        auto run = [&](auto& block) {
          for (auto& channel : block.in.channels)
            for (std::size_t n = 0; n < channel.size(); ++n)
              channel[n] =
                  static_cast<std::remove_reference_t<decltype(channel[n])>>(
                      n % 2 == 0 ? samples[i] : -samples[i]);
          // Every third run passes no process context at all.
          block.data.processContext = i % 3 == 2 ? nullptr : &context;
          block.data.inputParameterChanges = &changes;
          ASSERT_EQ(p.process(block.data), kResultOk);
        };
        if (size == kSample32) {
          tarvi::test::Block<float> block(2, 2, round.length);
          run(block);
        } else {
          tarvi::test::Block<double> block(2, 2, round.length);
          run(block);
        }
        const std::wstring frame = tick();
        ASSERT_TRUE(Json::valid(frame))
            << "rate " << round.rate << ", sample " << samples[i] << ": "
            << std::string(frame.begin(), frame.end());
      }
    }
  }
}

// --- the activity gate --------------------------------------------------

// The gated members and the text each shows when it is gated to zero.
struct Gated {
  const wchar_t* key;
  const wchar_t* zero;
};
// Array members are checked element by element. detail prints seven decimals, so its zero text
// differs from the rest.
constexpr Gated gatedMembers[] = {
    {L"bass", L"0.000000"},     {L"mid", L"0.000000"},
    {L"high", L"0.000000"},     {L"level", L"0.000000"},
    {L"pulse", L"0.000000"},    {L"flux", L"0.000000"},
    {L"spectrum", L"0.000000"}, {L"detail", L"0.0000000"},
    {L"onsets", L"0.000000"},
};
// Members that no gate touches, with the values the test publishes.
constexpr const wchar_t* ungatedMembers[][2] = {
    {L"centroid", L"0.500000"}, {L"flatness", L"0.250000"},
    {L"width", L"0.750000"},    {L"pan", L"-0.250000"},
    {L"bpm", L"96.000"},        {L"phaseTime", L"2.5"},
};

struct Step {
  bool newBlock;  // blockCount moves before the tick
  double bypass;  // params[4]
  float rms;      // blockRms
  bool open;      // the gate lets the levels through
};

struct GateRow {
  const char* name;
  std::vector<Step> steps;
};

// Lets gtest print the row's name instead of its bytes in failure messages.
void PrintTo(const GateRow& row, std::ostream* out) { *out << row.name; }

class Gate : public FrameTest, public ::testing::WithParamInterface<GateRow> {
 protected:
  // Gated members get non-zero values. Ungated ones get exactly the texts listed in
  // ungatedMembers, so a frame shows both what the gate zeroes and what it leaves.
  void publish() {
    tarvi::Plugin& p = *plugin;
    p.bass.store(0.5f);
    p.mid.store(0.25f);
    p.high.store(0.125f);
    p.level.store(0.75f);
    p.pulse.store(0.5f);
    p.flux.store(0.25f);
    for (auto& band : p.spectrum) band.store(0.5f);
    for (auto& band : p.detail) band.store(0.5f);
    for (auto& onset : p.onsets) onset.store(1.0f);
    p.centroid.store(0.5f);
    p.flatness.store(0.25f);
    p.width.store(0.75f);
    p.pan.store(-0.25f);
    p.bpm.store(96.0f);
    p.phaseTime.store(2.5);
  }
};

TEST_P(Gate, ZeroesOnlyTheLevels) {
  publish();
  int tickNumber = 0;
  for (const Step& step : GetParam().steps) {
    ++tickNumber;
    SCOPED_TRACE("tick " + std::to_string(tickNumber));
    if (step.newBlock) plugin->blockCount.fetch_add(1);
    plugin->params[tarvi::bypassParameter].store(step.bypass);
    plugin->blockRms.store(step.rms);
    const std::wstring frame = tick();
    for (const Gated& gated : gatedMembers) {
      // elements() is empty for a scalar member, which is then read as one value with member().
      std::vector<std::wstring> values = fake::elements(frame, gated.key);
      if (values.empty()) values.push_back(fake::member(frame, gated.key));
      for (const std::wstring& value : values) {
        if (step.open)
          EXPECT_NE(value, gated.zero) << gated.key;
        else
          EXPECT_EQ(value, gated.zero) << gated.key;
      }
    }
    for (const auto& ungated : ungatedMembers)
      EXPECT_EQ(fake::member(frame, ungated[0]), ungated[1]);
    // Bypass shows true only above 0.5: the HeldGrowth row's 0.5 step shows false, with the gate
    // open.
    EXPECT_EQ(fake::member(frame, L"bypass"),
              step.bypass > 0.5 ? L"true" : L"false");
    // The editor follows blockCount on every tick, even when bypass or silence keeps the gate
    // shut.
    EXPECT_EQ(editor()->lastBlockCount, plugin->blockCount.load());
  }
}

// loud is well above the silence threshold that the Silence row probes; held sets bypass to 1.0.
constexpr float loud = 0.25f;
constexpr double held = 1.0;
constexpr double free_ = 0.0;

// For staleRun(1, 10): tick 1 brings a new block and is open, ticks 2 to 9 are the eight stale
// ticks that still pass, and ticks 10 and 11 are closed.
std::vector<Step> staleRun(int newBlockTicks, int staleTicks) {
  std::vector<Step> steps;
  for (int i = 0; i < newBlockTicks; ++i)
    steps.push_back({true, free_, loud, true});
  // The first eight ticks without a new block still pass, the ninth closes.
  for (int i = 1; i <= staleTicks; ++i)
    steps.push_back({false, free_, loud, i <= 8});
  return steps;
}

// A single new block reopens the gate, and the stale tick after it passes again because the count
// restarted.
std::vector<Step> staleThenBack() {
  std::vector<Step> steps = staleRun(1, 11);
  steps.push_back({true, free_, loud, true});  // reopens at once
  steps.push_back({false, free_, loud, true});
  return steps;
}

std::vector<Step> noAudioYet() {
  // blockCount stays 0, as at creation: the count of stale ticks starts
  // with the first tick.
  std::vector<Step> steps;
  for (int i = 1; i <= 10; ++i) steps.push_back({false, free_, loud, i <= 8});
  return steps;
}

// The rows fit a gate that closes when rms compares as at most 1e-6. That closes 0, this float and
// -1, and opens 1.01e-6f. nan fails every comparison and so stays open, as inf does.
const float floatNearestMicro = 1e-6f;  // just below the double 1e-6
const float nan_ = std::numeric_limits<float>::quiet_NaN();
const float inf_ = std::numeric_limits<float>::infinity();

// In HeldGrowth, bypass 1.0 closes the gate even with a new block and loud audio. HeldAndStale
// shows that bypass keeps it closed through the eight stale ticks that would otherwise pass.
INSTANTIATE_TEST_SUITE_P(
    Rows, Gate,
    ::testing::Values(GateRow{"StaleAfterEightTicks", staleRun(1, 10)},
                      GateRow{"ReopensOnANewBlock", staleThenBack()},
                      GateRow{"NoAudioYet", noAudioYet()},
                      GateRow{"HeldGrowth",
                              {{true, held, loud, false},
                               {true, free_, loud, true},
                               {true, held, 1.0f, false},
                               {true, 0.5, loud, true}}},
                      GateRow{"Silence",
                              {{true, free_, 0.0f, false},
                               {true, free_, floatNearestMicro, false},
                               {true, free_, 1.01e-6f, true},
                               {true, free_, -1.0f, false},
                               {true, free_, nan_, true},
                               {true, free_, inf_, true}}},
                      GateRow{"HeldAndStale",
                              [] {
                                std::vector<Step> steps = staleRun(1, 9);
                                for (Step& step : steps) {
                                  step.bypass = held;
                                  step.open = false;
                                }
                                return steps;
                              }()}),
    [](const auto& info) { return std::string(info.param.name); });

// With blockCount left at 0, the stale count keeps rising past nine, to 12. Any change of
// blockCount restarts it, not just a step of one: 40 resets it to 0.
TEST_F(FrameTest, StaleCountRestartsOnANewBlock) {
  plugin->blockRms.store(loud);
  for (int i = 0; i < 12; ++i) tick();
  EXPECT_EQ(editor()->staleTicks, 12);
  plugin->blockCount.store(40);
  tick();
  EXPECT_EQ(editor()->staleTicks, 0);
  EXPECT_EQ(editor()->lastBlockCount, 40u);
}

// The frame's gain is four times the normalized sensitivity, 0.8 giving 3.20000, while hostParams
// keeps the normalized 0.8.
TEST_F(FrameTest, GainIsTheSensitivityInItsPlainRange) {
  plugin->params[1].store(0.8);
  const std::wstring frame = tick();
  EXPECT_EQ(fake::member(frame, L"gain"), L"3.20000");
  EXPECT_EQ(fake::elements(frame, L"hostParams").at(1), L"0.8");
}

// posted() records both tries although the runtime refuses them: each tick posts once, and the
// status text is left as it was.
TEST_F(FrameTest, RefusedPostIsNeitherRetriedNorReported) {
  control->knobs.postResult = E_FAIL;
  tick();
  tick();
  EXPECT_EQ(posted().size(), 2u);
  EXPECT_EQ(statusText(), fake::status::starting);
}

// Polls until three frames arrive or ten seconds pass. Unsigned subtraction keeps the deadline
// right across a GetTickCount wrap. rfind at position 0 checks that each frame starts with the
// audio type.
TEST_F(FrameTest, TimerDrivesTheTicks) {
  // Only the message loop runs the ticks here; a generous deadline keeps a
  // busy machine from failing the test.
  constexpr DWORD deadlineMs = 10000;
  constexpr std::size_t wanted = 3;
  const DWORD start = GetTickCount();
  while (posted().size() < wanted && GetTickCount() - start < deadlineMs) {
    fake::pumpMessages();
    Sleep(5);
  }
  const std::vector<std::wstring> frames = posted();
  EXPECT_GE(frames.size(), wanted);
  for (const std::wstring& frame : frames)
    EXPECT_EQ(frame.rfind(L"{\"type\":\"tarvi-audio\",", 0), 0u);
}

TEST_F(FrameTest, EveryTimerMessageRunsTheTick) {
  // Whatever its identifier, a WM_TIMER that reaches the window posts one
  // frame and is answered with 0.
  for (const WPARAM timer : {WPARAM{1}, WPARAM{7}}) {
    // SendMessageW runs the window procedure before it returns, so the frame is already posted
    // when the count is checked.
    const std::size_t before = posted().size();
    EXPECT_EQ(SendMessageW(editor()->window, WM_TIMER, timer, 0), 0);
    EXPECT_EQ(posted().size(), before + 1) << "timer " << timer;
  }
}

// After removed, a tick posts nothing even though the page had been ready.
TEST_F(FrameTest, NoFrameAfterRemoved) {
  view->removed();
  editor()->tick();
  EXPECT_TRUE(posted().empty());
}

// The last tick() needs the new ready: its own check expects exactly one frame.
TEST_F(FrameTest, ReattachedEditorWaitsForANewReady) {
  view->removed();
  ASSERT_EQ(attach(), Steinberg::kResultOk);
  editor()->tick();
  EXPECT_TRUE(posted().empty()) << "removed cleared the page's readiness";
  sendFromPage(L"tarvi-ready");
  tick();
}

}  // namespace
