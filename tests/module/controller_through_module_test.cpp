// Parameters, state and processing of the built module, reached the way a
// host reaches them: an instance from the loaded DLL's factory and nothing
// but its VST 3 views. The unit suites test these operations in depth on the
// static library; these tests prove that the same behaviour crosses the DLL
// boundary, on the C runtime and calling convention a host process has.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tests/engine/audio_block.h"
#include "tests/module/loaded_module.h"
#include "tests/support/comma_locale.h"
#include "tools/hostkit/memory_stream.h"
#include "tools/hostkit/parameter_changes.h"
#include "tools/hostkit/state_bytes.h"
#include "vst3/component.h"
#include "vst3/controller.h"
#include "vst3/factory.h"
#include "vst3/processor.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Bytes = std::vector<std::uint8_t>;

// Shared non-finite values for the refusal cases.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One plug-in object from the module, initialized, with its three views.
struct Instance {
  // Creates the IComponent, asks the same object for the controller and processor views, then
  // initializes it. If creation fails, the constructor returns with every view null, so complete()
  // is false and the test stops at its ASSERT.
  explicit Instance(IPluginFactory* factory, const TUID cid) {
    void* obj = nullptr;
    // The factory writes the new object's pointer into obj, and the same variable is reused for
    // each query below.
    EXPECT_EQ(factory->createInstance(cid, IComponent::iid, &obj), kResultOk);
    component = static_cast<IComponent*>(obj);
    if (component == nullptr) return;
    EXPECT_EQ(component->queryInterface(IEditController::iid, &obj), kResultOk);
    controller = static_cast<IEditController*>(obj);
    EXPECT_EQ(component->queryInterface(IAudioProcessor::iid, &obj), kResultOk);
    processor = static_cast<IAudioProcessor*>(obj);
    EXPECT_EQ(component->initialize(nullptr), kResultOk);
  }
  // Terminates before releasing, and releases the processor and controller views before the
  // component. Null views are skipped, so a half-built instance also cleans up.
  ~Instance() {
    if (component != nullptr) component->terminate();
    for (FUnknown* view :
         {static_cast<FUnknown*>(processor), static_cast<FUnknown*>(controller),
          static_cast<FUnknown*>(component)})
      if (view != nullptr) view->release();
  }
  // No copies are allowed, because a copy would release the same views twice.
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool complete() const {
    return component != nullptr && controller != nullptr &&
           processor != nullptr;
  }

  // The whole saved state, through the component's view.
  Bytes state() const {
    // A MemoryStream collects what getState writes. A failed getState is reported, but the bytes
    // written so far are still returned.
    tarvi::host::MemoryStream stream;
    EXPECT_EQ(component->getState(&stream), kResultOk);
    return stream.data;
  }

  IComponent* component = nullptr;
  IEditController* controller = nullptr;
  IAudioProcessor* processor = nullptr;
};

class ThroughModule : public tarvi::test::LoadedModule {
 protected:
  // Every instance is a local of the test body and is gone by now, before
  // the factory and then the module go.
  void TearDown() override {
    // factory and cid belong to the fixture. The factory is released here, once every instance is
    // gone.
    if (factory != nullptr) factory->release();
  }
};

// Copies a null-terminated string from the module, so comparisons are by content, not by pointer.
std::u16string text(const TChar* units) { return std::u16string(units); }

// For messages: the ASCII texts of these tests as 8-bit text.
std::string narrow(const std::u16string& wide) {
  return std::string(wide.begin(), wide.end());
}

// --- Parameters ------------------------------------------------------------

TEST_F(ThroughModule, DescribesItsParameters) {
  Instance plugin(factory, cid);
  ASSERT_TRUE(plugin.complete());
  IEditController* c = plugin.controller;
  // IDs 0 to 15.
  EXPECT_EQ(c->getParameterCount(), 16);

  // The default of ID 14 is its plain default 1.008 in the range
  // [0.8, 1.025], computed here from operands the compiler cannot fold.
  volatile double plain = 1.008, minimum = 0.8, maximum = 1.025;
  // (1.008 - 0.8) / (1.025 - 0.8) = 0.208 / 0.225, about 0.924, and it is compared exactly below.
  const double feedbackDefault = (plain - minimum) / (maximum - minimum);
  constexpr int32 automate = ParameterInfo::kCanAutomate;
  // A sample of the 16 parameters: a continuous one with units, a bypass switch, two stepped ones
  // and one whose default is computed.
  const struct {
    int32 index;
    const char16_t* title;
    const char16_t* units;
    int32 stepCount;
    double defaultValue;
    int32 flags;
  } rows[] = {
      {0, u"Music drive", u"", 0, 0.75, automate},
      {1, u"Sensitivity", u"x", 0, 0.5, automate},
      {4, u"Hold growth", u"", 1, 0, automate | ParameterInfo::kIsBypass},
      {12, u"Fractal power", u"", 4, 0, automate},
      {13, u"Orbit shape", u"", 3, 0, automate},
      {14, u"Feedback life", u"", 0, feedbackDefault, automate},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    ParameterInfo info;
    // A fill pattern, so any field the module leaves unwritten shows up as a mismatch rather than
    // as zero.
    std::memset(&info, 0xA5, sizeof info);
    ASSERT_EQ(c->getParameterInfo(row.index, info), kResultOk);
    // Each row's ID equals its index.
    EXPECT_EQ(info.id, static_cast<ParamID>(row.index));
    EXPECT_EQ(text(info.title), row.title);
    // The short title is expected to equal the full title.
    EXPECT_EQ(text(info.shortTitle), row.title);
    EXPECT_EQ(text(info.units), row.units);
    EXPECT_EQ(info.stepCount, row.stepCount);
    EXPECT_EQ(info.defaultNormalizedValue, row.defaultValue);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_EQ(info.flags, row.flags);
    // A fresh instance holds the defaults it describes.
    EXPECT_EQ(c->getParamNormalized(info.id), row.defaultValue);
  }
  ParameterInfo info{};
  // Indices outside 0 to 15, on either side, are invalid arguments.
  EXPECT_EQ(c->getParameterInfo(16, info), kInvalidArgument);
  EXPECT_EQ(c->getParameterInfo(-1, info), kInvalidArgument);
}

// One value and the text the controller must write for it.
struct ValueText {
  ParamID id;
  double normalized;
  const char16_t* text;
};

// A text, the expected result and, on success, the normalized value the text reads as.
struct ReadText {
  ParamID id;
  const char16_t* text;
  tresult result;
  double normalized;  // when read
};

void expectValueTexts(IEditController* c,
                      std::initializer_list<ValueText> cases) {
  for (const ValueText& v : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << v.id << " at " << v.normalized);
    String128 string;
    // Filled with '#', so a text written without its terminator shows extra characters.
    std::fill(std::begin(string), std::end(string), u'#');
    ASSERT_EQ(c->getParamStringByValue(v.id, v.normalized, string), kResultOk);
    EXPECT_EQ(text(string), v.text);
  }
}

void expectReads(IEditController* c, std::initializer_list<ReadText> cases) {
  // A value no read gives, so a refused read must leave it unchanged.
  constexpr double untouched = -123;
  for (const ReadText& r : cases) {
    SCOPED_TRACE(testing::Message()
                 << "ID " << r.id << " reading \"" << narrow(r.text) << "\"");
    // A writable copy, since getParamValueByString takes a non-const TChar pointer.
    std::u16string buffer = r.text;
    double value = untouched;
    EXPECT_EQ(c->getParamValueByString(r.id, buffer.data(), value), r.result);
    EXPECT_EQ(value, r.result == kResultOk ? r.normalized : untouched);
  }
}

TEST_F(ThroughModule, WritesAndReadsValueTexts) {
  Instance plugin(factory, cid);
  ASSERT_TRUE(plugin.complete());
  // ID 1 shows 0.5 as 2.00, ID 12 shows 0.3 as 3.20 (between its steps), and ID 14 shows its top
  // value 1.025 as 1.02.
  expectValueTexts(plugin.controller, {
                                          {1, 0.5, u"2.00"},
                                          {12, 0.3, u"3.20"},  // not quantized
                                          {14, 1.0, u"1.02"},
                                      });
  // ID 1 reads as plain / 4, so 3 gives 0.75 and 9 is clamped to 1. ID 12 reads as (plain - 2) /
  // 4. A leading space is accepted, but a units suffix, empty text and "inf" are refused, and ID
  // 16 does not exist.
  expectReads(plugin.controller, {
                                     {1, u"2.00", kResultOk, 0.5},
                                     {1, u" 3", kResultOk, 0.75},
                                     {1, u"9", kResultOk, 1.0},  // clamped
                                     {12, u"3.3", kResultOk, (3.3 - 2) / 4},
                                     {1, u"2.00x", kResultFalse, 0},
                                     {1, u"", kResultFalse, 0},
                                     {1, u"inf", kResultFalse, 0},
                                     {16, u"2", kInvalidArgument, 0},
                                 });
}

// The module shares the C runtime with this program, so the locale set here
// is the one its number formatting and reading use.
TEST_F(ThroughModule, ValueTextsFollowTheProcessLocale) {
  Instance plugin(factory, cid);
  ASSERT_TRUE(plugin.complete());
  tarvi::test::CommaLocale locale;
  // Windows and Wine both know a German locale: no skipping here.
  ASSERT_TRUE(locale.active()) << tarvi::test::noCommaLocale;
  expectValueTexts(plugin.controller, {
                                          {1, 0.5, u"2,00"},
                                          {14, 1.0, u"1,02"},
                                      });
  // Under the comma locale a dot is no longer accepted as the decimal point.
  expectReads(plugin.controller, {
                                     {1, u"2,00", kResultOk, 0.5},
                                     {1, u"2.00", kResultFalse, 0},
                                 });
}

TEST_F(ThroughModule, SetValuesAreClampedAndQuantized) {
  Instance plugin(factory, cid);
  ASSERT_TRUE(plugin.complete());
  IEditController* c = plugin.controller;
  const struct {
    ParamID id;
    double value;
    double stored;
  } cases[] = {
      {4, 0.5, 1.0},           // a switch: halves go up
      {13, 1.0 / 6, 1.0 / 3},  // three steps: the nearest
      {12, 0.6, 0.5},          // four steps
      {1, 0.3, 0.3},           // continuous: unchanged
      {1, 7, 1.0},             // clamped
      {2, -0.5, 0.0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << k.id << " set to " << k.value);
    // Every case succeeds, clamped or not; only non-finite values and unknown IDs are refused
    // below.
    EXPECT_EQ(c->setParamNormalized(k.id, k.value), kResultOk);
    EXPECT_EQ(c->getParamNormalized(k.id), k.stored);
  }
  // ID 1 now holds 1.0; what is not a number leaves it so.
  for (double refused : {nan, inf, -inf}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(c->setParamNormalized(1, refused), kInvalidArgument);
    EXPECT_EQ(c->getParamNormalized(1), 1.0);
  }
  // ID 16 is past the last parameter.
  EXPECT_EQ(c->setParamNormalized(16, 0.5), kInvalidArgument);
}

// --- State -----------------------------------------------------------------

constexpr std::size_t freshStateSize = 8 + 16 * 8 + 13 * 8 + 4;
// Parameter values start right after the 8-byte magic, 8 bytes each, so ID k sits at 8 + 8k.
constexpr std::size_t parameterOffset = 8;

TEST_F(ThroughModule, AFreshStateIsTheVersionFourLayout) {
  Instance plugin(factory, cid);
  ASSERT_TRUE(plugin.complete());
  // freshStateSize is 8 + 128 + 104 + 4 = 244 bytes.
  const Bytes saved = plugin.state();
  ASSERT_EQ(saved.size(), freshStateSize);
  EXPECT_EQ(std::memcmp(saved.data(), "TVSPI04\0", 8), 0);
  // An empty scene text: its length is zero and nothing follows.
  EXPECT_EQ(tarvi::host::u32At(saved, saved.size() - 4), 0u);
  // Parameter values from ID 0 follow the magic.
  EXPECT_EQ(tarvi::host::f64At(saved, parameterOffset + 0 * 8), 0.75);
  // ID 1's default of 0.5, stored as a double.
  EXPECT_EQ(tarvi::host::f64At(saved, parameterOffset + 1 * 8), 0.5);

  // The controller's view saves the same bytes.
  tarvi::host::MemoryStream stream;
  // A second stream, so the controller's bytes can be compared with the component's.
  ASSERT_EQ(plugin.controller->getState(&stream), kResultOk);
  EXPECT_EQ(stream.data, saved);
}

// The three ways a host hands a saved state back.
enum class Restore {
  componentSetState,
  controllerSetComponentState,
  controllerSetState
};

// A name for traces. The "?" fallback covers values outside the enum.
const char* restoreName(Restore r) {
  switch (r) {
    case Restore::componentSetState:
      return "IComponent::setState";
    case Restore::controllerSetComponentState:
      return "IEditController::setComponentState";
    case Restore::controllerSetState:
      return "IEditController::setState";
  }
  return "?";
}

// Takes one restore path. kInternalError is only for values outside the enum.
tresult restore(Instance& target, Restore r, IBStream* stream) {
  switch (r) {
    case Restore::componentSetState:
      return target.component->setState(stream);
    case Restore::controllerSetComponentState:
      return target.controller->setComponentState(stream);
    case Restore::controllerSetState:
      return target.controller->setState(stream);
  }
  return kInternalError;
}

// Every restore test runs once for each path.
constexpr Restore restores[] = {Restore::componentSetState,
                                Restore::controllerSetComponentState,
                                Restore::controllerSetState};

TEST_F(ThroughModule, ASavedStateComesBackBitForBitInAnotherInstance) {
  Instance source(factory, cid);
  ASSERT_TRUE(source.complete());
  // 0.75 lies on one of ID 12's four steps, so it is stored as given.
  ASSERT_EQ(source.controller->setParamNormalized(12, 0.75), kResultOk);
  ASSERT_EQ(source.controller->setParamNormalized(1, 0.3), kResultOk);
  const Bytes saved = source.state();
  // Changed values leave the size as it was.
  ASSERT_EQ(saved.size(), freshStateSize);
  // ID 12 sits at 8 + 12 * 8 = 104.
  ASSERT_EQ(tarvi::host::f64At(saved, parameterOffset + 12 * 8), 0.75);

  for (Restore r : restores) {
    SCOPED_TRACE(restoreName(r));
    Instance target(factory, cid);
    ASSERT_TRUE(target.complete());
    // A fresh target must differ first; otherwise an unchanged state would also pass.
    ASSERT_NE(target.state(), saved);
    tarvi::host::MemoryStream stream(saved);
    EXPECT_EQ(restore(target, r, &stream), kResultOk);
    EXPECT_EQ(target.state(), saved);
    // On every path, including the restore through the component, the controller's view reports
    // the restored values.
    EXPECT_EQ(target.controller->getParamNormalized(12), 0.75);
    EXPECT_EQ(target.controller->getParamNormalized(1), 0.3);
  }
}

TEST_F(ThroughModule, ARefusedStateLeavesTheInstanceAsItWas) {
  // A valid source whose every value differs from the target's, so that a
  // restore that took anything before refusing would show.
  Instance source(factory, cid);
  ASSERT_TRUE(source.complete());
  // IDs 0 to 15, each set to the top of its range.
  for (ParamID id = 0; id < 16; ++id)
    ASSERT_EQ(source.controller->setParamNormalized(id, 1.0), kResultOk);
  const Bytes good = source.state();
  ASSERT_EQ(good.size(), freshStateSize);

  Bytes badMagic = good;
  badMagic[0] = 'X';
  Bytes unknownVersion = good;
  // Byte 6 lies inside the 8-byte magic.
  unknownVersion[6] = '9';
  // "parameters cut" keeps 100 bytes: the 8-byte magic and 92 bytes of parameters, which is eleven
  // whole values and half of the twelfth.
  const struct {
    const char* name;
    Bytes bytes;
  } streams[] = {
      {"one byte short", Bytes(good.begin(), good.end() - 1)},
      {"parameters cut", Bytes(good.begin(), good.begin() + 100)},
      {"magic only", Bytes(good.begin(), good.begin() + 8)},
      {"empty", Bytes()},
      {"bad magic", badMagic},
      {"unknown version", unknownVersion},
  };
  for (Restore r : restores) {
    for (const auto& s : streams) {
      SCOPED_TRACE(testing::Message() << restoreName(r) << ", " << s.name);
      Instance target(factory, cid);
      ASSERT_TRUE(target.complete());
      // The target also holds a value changed from its default, so a restore that reset it before
      // refusing would show.
      ASSERT_EQ(target.controller->setParamNormalized(1, 0.3), kResultOk);
      const Bytes before = target.state();
      tarvi::host::MemoryStream stream(s.bytes);
      // Every bad stream gives kResultFalse on every path and leaves the saved bytes unchanged.
      EXPECT_EQ(restore(target, r, &stream), kResultFalse);
      EXPECT_EQ(target.state(), before);
    }
  }
}

TEST_F(ThroughModule, ANullStateStreamIsAnInvalidArgument) {
  Instance plugin(factory, cid);
  ASSERT_TRUE(plugin.complete());
  const Bytes before = plugin.state();
  for (Restore r : restores) {
    SCOPED_TRACE(restoreName(r));
    // Null streams are refused on all three restore paths here and on both getState views below,
    // and nothing changes.
    EXPECT_EQ(restore(plugin, r, nullptr), kInvalidArgument);
  }
  EXPECT_EQ(plugin.component->getState(nullptr), kInvalidArgument);
  EXPECT_EQ(plugin.controller->getState(nullptr), kInvalidArgument);
  EXPECT_EQ(plugin.state(), before);
}

// --- Processing ------------------------------------------------------------

using tarvi::test::Bus;
using tarvi::test::processSetup;
using tarvi::test::sampleSize;

// Arrangement, set-up, activation and processing on, as a host starts.
void start(Instance& plugin, SpeakerArrangement arrangement, int32 size) {
  // The same arrangement on the one input bus and the one output bus.
  SpeakerArrangement in = arrangement, out = arrangement;
  EXPECT_EQ(plugin.processor->setBusArrangements(&in, 1, &out, 1), kResultOk);
  // 48000 Hz with the given sample size.
  ProcessSetup setup = processSetup(48000, size);
  EXPECT_EQ(plugin.processor->setupProcessing(setup), kResultOk);
  // Steps in the order of a host start. EXPECT lets a test go on and report later failures too.
  EXPECT_EQ(plugin.component->setActive(1), kResultOk);
  EXPECT_EQ(plugin.processor->setProcessing(1), kResultOk);
}

void stop(Instance& plugin) {
  // The reverse of start: processing off, then deactivation.
  EXPECT_EQ(plugin.processor->setProcessing(0), kResultOk);
  EXPECT_EQ(plugin.component->setActive(0), kResultOk);
}

TEST_F(ThroughModule, SetUpRefusesWhatItCannotProcess) {
  Instance plugin(factory, cid);
  ASSERT_TRUE(plugin.complete());
  // 8000 Hz is accepted and 7999.9 refused. A sample size of 2 is neither 32-bit nor 64-bit, and a
  // NaN rate is refused.
  const struct {
    double rate;
    int32 size;
    tresult result;
  } cases[] = {
      {7999.9, kSample32, kInvalidArgument}, {48000, 2, kInvalidArgument},
      {nan, kSample64, kInvalidArgument},    {8000, kSample32, kResultOk},
      {48000, kSample64, kResultOk},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rate << " Hz, size " << k.size);
    ProcessSetup setup = processSetup(k.rate, k.size);
    // All cases run on the same instance, one set-up after another.
    EXPECT_EQ(plugin.processor->setupProcessing(setup), k.result);
  }
}

template <typename Sample>
std::vector<Sample> awkwardSamples(Sample scale) {
  constexpr Sample sInf = std::numeric_limits<Sample>::infinity();
  return {Sample(0.25) * scale,
          Sample(-1) * scale,
          std::numeric_limits<Sample>::quiet_NaN(),
          sInf,
          -sInf,
          std::numeric_limits<Sample>::denorm_min(),
          Sample(-0.0),
          Sample(1e30),
          Sample(20) * scale,
          std::numeric_limits<Sample>::max()};
}

// Every sample of each output channel equals the input's bit for bit; NaN
// is compared by its bits, not by value.
template <typename Sample>
void expectSameBits(const Bus<Sample>& out, const Bus<Sample>& in) {
  using Bits =
      std::conditional_t<sizeof(Sample) == 4, std::uint32_t, std::uint64_t>;
  // Bits has the sample's width, as bit_cast needs, so NaN payloads and the sign of zero are
  // compared too.
  ASSERT_EQ(out.channels.size(), in.channels.size());
  for (std::size_t c = 0; c < in.channels.size(); ++c) {
    ASSERT_EQ(out.channels[c].size(), in.channels[c].size());
    for (std::size_t i = 0; i < in.channels[c].size(); ++i)
      EXPECT_EQ(std::bit_cast<Bits>(out.channels[c][i]),
                std::bit_cast<Bits>(in.channels[c][i]))
          << "channel " << c << " sample " << i;
  }
}

// Starts an instance, processes the same block twice expecting bit-exact output each time, checks
// the input, then stops.
template <typename Sample>
void expectPassThrough(IPluginFactory* factory, const TUID cid,
                       SpeakerArrangement arrangement,
                       std::vector<std::vector<Sample>> input) {
  Instance plugin(factory, cid);
  ASSERT_TRUE(plugin.complete());
  start(plugin, arrangement, sampleSize<Sample>());
  // The frame count comes from the first channel, so every channel must have that length.
  const auto frames = input.front().size();
  Bus<Sample> in(input);
  // Outputs start as 7, a value none of the inputs has, so an output sample left unwritten shows.
  Bus<Sample> out(std::vector<std::vector<Sample>>(
      input.size(), std::vector<Sample>(frames, Sample(7))));
  ProcessData data{};
  data.processMode = kRealtime;
  data.symbolicSampleSize = sampleSize<Sample>();
  data.numSamples = static_cast<int32>(frames);
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &in.buffers;
  data.outputs = &out.buffers;
  // Two blocks: the second runs on the analysis state the first left.
  for (int block = 0; block < 2; ++block) {
    SCOPED_TRACE(block);
    // Refilled before each block, so the second block cannot pass on the strength of what the
    // first wrote.
    for (auto& channel : out.channels)
      std::fill(channel.begin(), channel.end(), Sample(7));
    EXPECT_EQ(plugin.processor->process(data), kResultOk);
    expectSameBits(out, in);
  }
  // What came in is left as it was.
  Bus<Sample> original(std::move(input));
  expectSameBits(in, original);
  stop(plugin);
}

TEST_F(ThroughModule, AStereoFloatBlockPassesThroughUnchanged) {
  // The second channel is scaled by -0.5, so the two channels differ and a swap would show.
  expectPassThrough<Sample32>(
      factory, cid, SpeakerArr::kStereo,
      {awkwardSamples<Sample32>(1), awkwardSamples<Sample32>(-0.5f)});
}

TEST_F(ThroughModule, AMonoDoubleBlockPassesThroughUnchanged) {
  // One channel at 64-bit samples.
  expectPassThrough<Sample64>(factory, cid, SpeakerArr::kMono,
                              {awkwardSamples<Sample64>(0.125)});
}

TEST_F(ThroughModule, AParameterQueueSetsItsLastPointQuantized) {
  Instance plugin(factory, cid);
  ASSERT_TRUE(plugin.complete());
  start(plugin, SpeakerArr::kStereo, kSample32);
  // 64 frames, so the point at offset 63 falls on the block's last sample.
  constexpr int32 frames = 64;
  Bus<Sample32> in({std::vector<Sample32>(frames, 0.1f),
                    std::vector<Sample32>(frames, -0.1f)});
  Bus<Sample32> out(
      {std::vector<Sample32>(frames), std::vector<Sample32>(frames)});
  tarvi::host::ParamValueQueue fractalPower(12);
  // Three points at offsets 0, 40 and 63. Only the last one, 0.6, is expected to stay, quantized
  // to ID 12's four steps as 0.5.
  fractalPower.points = {{0, 0.1}, {40, 0.9}, {63, 0.6}};
  tarvi::host::ParameterChanges changes;
  changes.queues = {&fractalPower};
  ProcessData data{};
  data.processMode = kRealtime;
  data.symbolicSampleSize = kSample32;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &in.buffers;
  data.outputs = &out.buffers;
  data.inputParameterChanges = &changes;

  // A negative sample count is refused before the queue is read.
  data.numSamples = -1;
  EXPECT_EQ(plugin.processor->process(data), kInvalidArgument);
  // ID 12 still holds its default of 0 after the refused block.
  EXPECT_EQ(plugin.controller->getParamNormalized(12), 0.0);

  data.numSamples = frames;
  EXPECT_EQ(plugin.processor->process(data), kResultOk);
  EXPECT_EQ(plugin.controller->getParamNormalized(12), 0.5);
  stop(plugin);
}

}  // namespace
