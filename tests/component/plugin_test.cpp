// The component object through its three views, as a host uses it: identity
// and reference counts, initialize and terminate, the component handler,
// buses, arrangements, sample sizes and views.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/factory.h"
#include "core/plugin.h"
#include "tests/component/plugin_allocations.h"
#include "tests/component/record_bytes.h"
#include "tools/hostkit/component_handler.h"

namespace tarvi {
namespace {

using test::pluginAllocations;

// 1 << 19 is 0x80000, the value the conformance checks require of SpeakerArr::kMono, and 0x3 is
// the value they require of kStereo. fivePointOne sets the six low bits and serves only as an
// arrangement the object must refuse.
constexpr SpeakerArrangement mono = 1 << 19;       // M
constexpr SpeakerArrangement stereo = 0x3;         // L R
constexpr SpeakerArrangement fivePointOne = 0x3F;  // L R C LFE Ls Rs

// Creates one object the way a host does, under the given interface.
void* create(const char8* iid) {
  // The factory is released once its one createInstance call is made, so every test then uses an
  // object that was handed out with no further calls to its factory.
  IPluginFactory* factory = new Factory;
  void* obj = nullptr;
  // EXPECT rather than ASSERT, because a gtest ASSERT can only return from a void function. On
  // failure obj may stay null, and each caller asserts that it is not null before using it.
  EXPECT_EQ(factory->createInstance(classId, iid, &obj), kResultOk);
  factory->release();
  return obj;
}

// A successful queryInterface adds a reference, so every pointer from query must be released.
// SetUp's two queries plus the one from create are the three references that TearDown drops.
template <typename Interface>
Interface* query(FUnknown* unknown) {
  void* obj = nullptr;
  EXPECT_EQ(unknown->queryInterface(Interface::iid, &obj), kResultOk);
  return static_cast<Interface*>(obj);
}

// One object, held through its three views (three references).
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The count of live plug-in blocks is read before creation, so TearDown can check that this
    // test's object, and only it, has been freed.
    living = pluginAllocations().living();
    component = static_cast<IComponent*>(create(IComponent::iid));
    ASSERT_NE(component, nullptr);
    processor = query<IAudioProcessor>(component);
    controller = query<IEditController>(component);
    // A downcast that holds only because the factory builds a Plugin. The tests use it to work out
    // which address each view should be.
    plugin = static_cast<Plugin*>(component);
  }
  void TearDown() override {
    // The two extra views go first, so the component's release is the last one and must report
    // zero. That is the point where the plug-in block has to be freed.
    controller->release();
    processor->release();
    EXPECT_EQ(component->release(), 0u);
    EXPECT_EQ(pluginAllocations().living(), living);
  }

  // The count, read as a host can: one more reference and back.
  uint32 count() {
    // addRef then release leaves the count unchanged and returns it. With SetUp's three
    // references, addRef gives 4 and release returns 3.
    component->addRef();
    return component->release();
  }

  int living = 0;
  IComponent* component = nullptr;
  IAudioProcessor* processor = nullptr;
  IEditController* controller = nullptr;
  Plugin* plugin = nullptr;
};

struct NamedId {
  const char* name;
  const char8* iid;
};

TEST_F(PluginTest, EveryViewAnswersTheSameViews) {
  // Each of the three held views is asked for all five interfaces. FUnknown and IPluginBase are
  // both expected to resolve to the IComponent address.
  FUnknown* views[] = {component, processor, controller};
  const struct {
    NamedId id;
    void* view;
  } answers[] = {
      {{"FUnknown", FUnknown::iid}, static_cast<IComponent*>(plugin)},
      {{"IPluginBase", IPluginBase::iid}, static_cast<IComponent*>(plugin)},
      {{"IComponent", IComponent::iid}, static_cast<IComponent*>(plugin)},
      {{"IAudioProcessor", IAudioProcessor::iid},
       static_cast<IAudioProcessor*>(plugin)},
      {{"IEditController", IEditController::iid},
       static_cast<IEditController*>(plugin)},
  };
  // 3 views times 5 IDs makes 15 queries. Each must add exactly one reference and is released at
  // once, so the count is back at three for TearDown.
  for (FUnknown* through : views) {
    for (const auto& answer : answers) {
      SCOPED_TRACE(answer.id.name);
      const uint32 before = count();
      void* obj = nullptr;
      ASSERT_EQ(through->queryInterface(answer.id.iid, &obj), kResultOk);
      EXPECT_EQ(obj, answer.view);
      EXPECT_EQ(count(), before + 1);
      static_cast<FUnknown*>(obj)->release();
    }
  }
  // The views are distinct objects to the host; identity is the component.
  EXPECT_NE(static_cast<void*>(component), static_cast<void*>(processor));
  EXPECT_NE(static_cast<void*>(component), static_cast<void*>(controller));
}

TEST_F(PluginTest, RefusesEveryOtherInterfaceThroughEveryView) {
  // A null ID is refused like any unknown one, and IEditController2 and
  // IProcessContextRequirements are refused even though the object implements their base
  // interfaces.
  const NamedId refused[] = {
      {"null", nullptr},
      {"IPluginFactory", IPluginFactory::iid},
      {"IConnectionPoint", IConnectionPoint::iid},
      {"IEditController2", IEditController2::iid},
      {"IProcessContextRequirements", IProcessContextRequirements::iid},
      {"IComponentHandler", IComponentHandler::iid},
      {"IPlugView", IPlugView::iid},
      {"IBStream", IBStream::iid}};
  FUnknown* views[] = {component, processor, controller};
  const uint32 before = count();
  for (FUnknown* through : views) {
    for (const NamedId& id : refused) {
      SCOPED_TRACE(id.name);
      // obj starts out pointing at itself, so the null check below fails unless the object itself
      // clears the out-pointer when it refuses.
      void* obj = &obj;
      EXPECT_EQ(through->queryInterface(id.iid, &obj), kNoInterface);
      EXPECT_EQ(obj, nullptr);
    }
    // A null out-pointer must come back as kInvalidArgument even for an ID that would otherwise
    // succeed.
    EXPECT_EQ(through->queryInterface(FUnknown::iid, nullptr),
              kInvalidArgument);
  }
  // Refusals must add no reference; a leak here would also break TearDown's final zero.
  EXPECT_EQ(count(), before);
}

TEST_F(PluginTest, CountsThroughEveryView) {
  // One counter serves all views: from SetUp's 3 it climbs to 6 through three different views and
  // falls back to 3 in reverse order.
  EXPECT_EQ(component->addRef(), 4u);
  EXPECT_EQ(processor->addRef(), 5u);
  EXPECT_EQ(controller->addRef(), 6u);
  EXPECT_EQ(controller->release(), 5u);
  EXPECT_EQ(processor->release(), 4u);
  EXPECT_EQ(component->release(), 3u);
}

// Parameterized by the interface named at creation, so the object's single reference starts out in
// a different view each time.
class LastRelease : public ::testing::TestWithParam<NamedId> {};

// Whichever view drops the last reference destroys the whole object, and
// the object gives up its handler exactly once on the way.
TEST_P(LastRelease, DestroysTheObjectAndReleasesTheHandlerOnce) {
  const int living = pluginAllocations().living();
  // create gives the one reference that the single view->release below must turn to zero.
  auto* view = static_cast<FUnknown*>(create(GetParam().iid));
  ASSERT_NE(view, nullptr);
  host::RecordingComponentHandler handler;
  IEditController* controller = query<IEditController>(view);
  // The controller is queried only to set the handler and is released at once, so view again holds
  // the only reference.
  ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
  controller->release();
  // 2 is the handler's own starting reference, which the "null drops second" step elsewhere shows
  // to be 1, plus the one the object took.
  EXPECT_EQ(handler.refCount, 2);

  // Zero from this view's release, and the block count back to its old value, show that
  // destruction does not depend on which view was created.
  EXPECT_EQ(view->release(), 0u);
  EXPECT_EQ(pluginAllocations().living(), living);
  // Destruction dropped the object's handler reference exactly once and called none of the
  // handler's methods.
  EXPECT_EQ(handler.refCount, 1);
  EXPECT_TRUE(handler.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Views, LastRelease,
    ::testing::Values(NamedId{"IComponent", IComponent::iid},
                      NamedId{"IAudioProcessor", IAudioProcessor::iid},
                      NamedId{"IEditController", IEditController::iid}),
    [](const auto& info) { return std::string(info.param.name); });

// The initialized state is shared by the component and the controller views: a second initialize
// through either view gets kResultFalse.
TEST_F(PluginTest, InitializeOnceUntilTerminateThroughEitherView) {
  IPluginBase* viaComponent = component;
  IPluginBase* viaController = controller;
  const struct {
    const char* name;
    IPluginBase* first;
    IPluginBase* second;
  } orders[] = {{"component twice", viaComponent, viaComponent},
                {"controller twice", viaController, viaController},
                {"component, then controller", viaComponent, viaController},
                {"controller, then component", viaController, viaComponent}};
  for (const auto& order : orders) {
    SCOPED_TRACE(order.name);
    EXPECT_EQ(order.first->initialize(nullptr), kResultOk);
    EXPECT_EQ(order.second->initialize(nullptr), kResultFalse);
    // Terminating through the second view must clear the state set through the first; otherwise
    // the next order's first initialize would return kResultFalse.
    EXPECT_EQ(order.second->terminate(), kResultOk);
  }
}

TEST_F(PluginTest, TerminateWithoutInitializeOrHandler) {
  // terminate before any initialize succeeds, twice, and leaves initialize still possible.
  // TearDown then destroys an object that is still initialized.
  EXPECT_EQ(component->terminate(), kResultOk);
  EXPECT_EQ(controller->terminate(), kResultOk);
  EXPECT_EQ(component->initialize(nullptr), kResultOk);
}

TEST_F(PluginTest, InitializeKeepsNoContext) {
  host::RecordingComponentHandler context;
  EXPECT_EQ(component->initialize(static_cast<IComponentHandler*>(&context)),
            kResultOk);
  // The context given to initialize is not retained: its count stays at its starting 1 during the
  // session and after terminate.
  EXPECT_EQ(context.refCount, 1);
  EXPECT_EQ(component->terminate(), kResultOk);
  EXPECT_EQ(context.refCount, 1);
}

TEST_F(PluginTest, TerminateDropsTheHandler) {
  host::RecordingComponentHandler handler;
  ASSERT_EQ(component->initialize(nullptr), kResultOk);
  // The handler is set after initialize; terminate through the controller view must drop it even
  // though initialize went through the component.
  ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
  EXPECT_EQ(handler.refCount, 2);
  EXPECT_EQ(controller->terminate(), kResultOk);
  EXPECT_EQ(handler.refCount, 1);
  // Nothing is left to release: a second terminate and the destruction in
  // TearDown leave the handler alone.
  EXPECT_EQ(component->terminate(), kResultOk);
  // Still 1, not 0: the second terminate released nothing more.
  EXPECT_EQ(handler.refCount, 1);
}

TEST_F(PluginTest, ComponentHandlerReferences) {
  host::RecordingComponentHandler first;
  host::RecordingComponentHandler second;
  const struct {
    const char* name;
    IComponentHandler* given;
    int firstCount;
    int secondCount;
  } steps[] = {{"first", &first, 2, 1},
               {"first again", &first, 2, 1},
               {"second replaces first", &second, 1, 2},
               {"null drops second", nullptr, 1, 1},
               {"null again", nullptr, 1, 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(controller->setComponentHandler(step.given), kResultOk);
    EXPECT_EQ(first.refCount, step.firstCount);
    EXPECT_EQ(second.refCount, step.secondCount);
  }
  // Setting and dropping handlers must call none of their methods.
  EXPECT_TRUE(first.calls.empty());
  EXPECT_TRUE(second.calls.empty());
}

// A handler that notes when its count falls to zero, the moment a real one
// would delete itself.
class WatchedHandler : public host::RecordingComponentHandler {
 public:
  // Set by release when the count reaches zero; checked only before the final drop, which is meant
  // to reach zero.
  bool fellToZero = false;
  uint32 PLUGIN_API release() override {
    const uint32 count = RecordingComponentHandler::release();
    if (count == 0) fellToZero = true;
    return count;
  }
};

// Re-giving the handler when the object holds its only reference catches any order that releases
// the old pointer before taking the new one, since the count would touch zero on the way.
TEST_F(PluginTest, GivingTheHeldHandlerAgainKeepsItAlive) {
  WatchedHandler handler;
  ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
  handler.release();  // the host's own reference: now only the object holds it
  ASSERT_EQ(handler.refCount, 1);
  EXPECT_EQ(controller->setComponentHandler(&handler), kResultOk);
  EXPECT_FALSE(handler.fellToZero);
  EXPECT_EQ(handler.refCount, 1);
  EXPECT_EQ(controller->setComponentHandler(nullptr), kResultOk);
  // The last reference goes when null is given, which shows the object really held exactly one.
  EXPECT_EQ(handler.refCount, 0);
}

TEST_F(PluginTest, OneAudioBusEachWayAndNoEventBus) {
  const struct {
    MediaType type;
    BusDirection dir;
    int32 buses;
  } cases[] = {{kAudio, kInput, 1}, {kAudio, kOutput, 1}, {kAudio, 7, 1},
               {kEvent, kInput, 0}, {kEvent, kOutput, 0}, {2, kInput, 0},
               {-1, kOutput, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " dir " << c.dir);
    EXPECT_EQ(component->getBusCount(c.type, c.dir), c.buses);
  }
}

// The bus name as a host reads it: UTF-16 text, then zeros to the end.
std::u16string nameField(const BusInfo& bus) {
  // All 128 UTF-16 units are compared, which is the 256-byte name field, so leftover pattern bytes
  // after the text would show.
  return std::u16string(bus.name, 128);
}

std::u16string expectedName(const char* text) {
  std::u16string field(128, u'\0');
  // Widens each byte of ASCII text to one code unit and leaves the rest of the field zero.
  for (std::size_t i = 0; text[i] != 0; ++i)
    field[i] = static_cast<char16_t>(text[i]);
  return field;
}

TEST_F(PluginTest, BusInformation) {
  const struct {
    BusDirection dir;
    const char* name;
  } buses[] = {{kInput, "audio in / analyze"},
               {kOutput, "audio out / unchanged"}};
  for (const auto& b : buses) {
    SCOPED_TRACE(b.name);
    BusInfo bus;
    // The pattern makes any field or name byte that the call does not write keep 0xAB and fail its
    // comparison.
    test::fillPattern(bus);
    ASSERT_EQ(component->getBusInfo(kAudio, b.dir, 0, bus), kResultOk);
    EXPECT_EQ(bus.mediaType, kAudio);
    EXPECT_EQ(bus.direction, b.dir);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(nameField(bus), expectedName(b.name));
    EXPECT_EQ(bus.busType, kMain);
    // 1 is BusInfo::kDefaultActive, as the conformance constants fix it.
    EXPECT_EQ(bus.flags, 1u);
  }
}

TEST_F(PluginTest, BusInformationRefusesOtherBuses) {
  const struct {
    MediaType type;
    BusDirection dir;
    int32 index;
  } cases[] = {{kEvent, kInput, 0},   {kEvent, kOutput, 0}, {kAudio, kInput, 1},
               {kAudio, kOutput, -1}, {kAudio, 2, 0},       {kAudio, -1, 0},
               {kAudio, INT_MIN, 0},  {3, kInput, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " dir " << c.dir
                                    << " index " << c.index);
    BusInfo bus;
    test::fillPattern(bus);
    EXPECT_EQ(component->getBusInfo(c.type, c.dir, c.index, bus),
              kInvalidArgument);
    // A refused call must leave all 276 bytes of the record untouched.
    EXPECT_TRUE(test::holdsPattern(bus));
  }
}

TEST_F(PluginTest, ActivatingBusesStoresNothing) {
  const struct {
    MediaType type;
    BusDirection dir;
    int32 index;
    TBool state;
    tresult result;
  } cases[] = {{kAudio, kInput, 0, 0, kResultOk},
               {kAudio, kOutput, 0, 0, kResultOk},
               {kAudio, kInput, 0, 1, kResultOk},
               {kAudio, 5, 0, 0, kResultOk},
               {kEvent, kInput, 0, 1, kInvalidArgument},
               {kAudio, kOutput, 1, 1, kInvalidArgument},
               {kAudio, kInput, -1, 0, kInvalidArgument}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " dir " << c.dir
                                    << " index " << c.index);
    EXPECT_EQ(component->activateBus(c.type, c.dir, c.index, c.state),
              c.result);
  }
  // Both buses were deactivated above, yet their flags still read 1: activation state is not kept.
  for (BusDirection dir : {kInput, kOutput}) {
    BusInfo bus{};
    ASSERT_EQ(component->getBusInfo(kAudio, dir, 0, bus), kResultOk);
    EXPECT_EQ(bus.flags, 1u);
  }
  EXPECT_EQ(component->setActive(1), kResultOk);
  EXPECT_EQ(component->setActive(0), kResultOk);
}

TEST_F(PluginTest, OperationsItDoesNotOffer) {
  TUID cid;
  // Each out-record is filled with the pattern, so a kNotImplemented call that still wrote into it
  // would be caught.
  test::fillPattern(cid);
  EXPECT_EQ(component->getControllerClassId(cid), kNotImplemented);
  EXPECT_TRUE(test::holdsPattern(cid));
  RoutingInfo in, out;
  test::fillPattern(in);
  test::fillPattern(out);
  EXPECT_EQ(component->getRoutingInfo(in, out), kNotImplemented);
  EXPECT_TRUE(test::holdsPattern(in));
  EXPECT_TRUE(test::holdsPattern(out));
  // setIoMode accepts every mode, including the negative one.
  for (IoMode mode : {0, 1, 2, -1})
    EXPECT_EQ(component->setIoMode(mode), kResultOk);
}

// What the host sees of the buses: channels in both bus infos and the
// arrangement of both directions.
void expectBuses(IComponent* component, IAudioProcessor* processor,
                 int32 channels, SpeakerArrangement arrangement) {
  // Arrangements are set for both directions at once, so each check must hold for input and output
  // alike.
  for (BusDirection dir : {kInput, kOutput}) {
    SCOPED_TRACE(dir);
    BusInfo bus{};
    ASSERT_EQ(component->getBusInfo(kAudio, dir, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, channels);
    SpeakerArrangement arr = 0;
    ASSERT_EQ(processor->getBusArrangement(dir, 0, arr), kResultOk);
    EXPECT_EQ(arr, arrangement);
  }
}

TEST_F(PluginTest, MonoOrStereoForBothBuses) {
  // The default is stereo on both buses; mono and then stereo again show that the change goes both
  // ways.
  expectBuses(component, processor, 2, stereo);
  SpeakerArrangement in = mono, out = mono;
  EXPECT_EQ(processor->setBusArrangements(&in, 1, &out, 1), kResultOk);
  expectBuses(component, processor, 1, mono);
  in = out = stereo;
  EXPECT_EQ(processor->setBusArrangements(&in, 1, &out, 1), kResultOk);
  expectBuses(component, processor, 2, stereo);
}

TEST_F(PluginTest, OtherArrangementsAreRefusedAndChangeNothing) {
  SpeakerArrangement monoPair[] = {mono, mono};
  SpeakerArrangement in = mono, out = mono;
  // Mono is set first, so a refused call that fell back to the stereo default would fail the
  // checks below.
  ASSERT_EQ(processor->setBusArrangements(&in, 1, &out, 1), kResultOk);

  SpeakerArrangement st = stereo, mo = mono, surround = fivePointOne, empty = 0,
                     left = 1;
  const struct {
    const char* name;
    SpeakerArrangement* inputs;
    int32 numIns;
    SpeakerArrangement* outputs;
    int32 numOuts;
  } cases[] = {{"stereo in, mono out", &st, 1, &mo, 1},
               {"mono in, stereo out", &mo, 1, &st, 1},
               {"two inputs", monoPair, 2, &mo, 1},
               {"two outputs", &mo, 1, monoPair, 2},
               {"no buses", monoPair, 0, monoPair, 0},
               {"negative counts", &st, -1, &st, -1},
               {"null inputs", nullptr, 1, &st, 1},
               {"null outputs", &st, 1, nullptr, 1},
               {"5.1", &surround, 1, &surround, 1},
               {"empty", &empty, 1, &empty, 1},
               {"left only", &left, 1, &left, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        processor->setBusArrangements(c.inputs, c.numIns, c.outputs, c.numOuts),
        kResultFalse);
    // Each refusal must leave both bus infos and both arrangements at mono.
    expectBuses(component, processor, 1, mono);
  }
}

TEST_F(PluginTest, ArrangementOfOtherBusesIsRefused) {
  for (int32 index : {1, -1, INT_MAX}) {
    SCOPED_TRACE(index);
    // 0xABAB is a sentinel: a refused index must leave the out-value unwritten.
    SpeakerArrangement arr = 0xABAB;
    EXPECT_EQ(processor->getBusArrangement(kOutput, index, arr),
              kInvalidArgument);
    EXPECT_EQ(arr, 0xABABu);
  }
}

TEST_F(PluginTest, SampleSizes) {
  const struct {
    int32 size;
    tresult result;
  } cases[] = {{0, kResultOk},          {1, kResultOk},
               {2, kResultFalse},       {-1, kResultFalse},
               {INT_MAX, kResultFalse}, {INT_MIN, kResultFalse}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(processor->canProcessSampleSize(c.size), c.result);
  }
}

TEST_F(PluginTest, NoLatencyAndNoTail) {
  EXPECT_EQ(processor->getLatencySamples(), 0u);
  EXPECT_EQ(processor->getTailSamples(), 0u);
}

TEST_F(PluginTest, OnlyTheEditorNameMakesAView) {
  const uint32 before = count();
  for (const char* name :
       {static_cast<const char*>(nullptr), "", "Editor", "EDITOR", "edito",
        "editor ", " editor", "editors", "view"}) {
    // A null char* cannot be passed to SCOPED_TRACE, so "null" stands in for it in the trace.
    SCOPED_TRACE(name == nullptr ? "null" : name);
    // Case variants, prefixes, padded or plural forms, an empty string and null all give no view.
    EXPECT_EQ(controller->createView(name), nullptr);
  }
  // No failed createView may leave a reference behind.
  EXPECT_EQ(count(), before);
}

}  // namespace
}  // namespace tarvi
