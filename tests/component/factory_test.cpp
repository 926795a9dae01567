// The factory as a host meets it: its identity, the factory and class
// information byte for byte, and creation under every interface.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "core/factory.h"
#include "core/plugin.h"
#include "tests/component/plugin_allocations.h"
#include "tests/component/record_bytes.h"
#include "tools/hostkit/component_handler.h"
#include "vst3/controller.h"
#include "vst3/view.h"

namespace tarvi {
namespace {

using test::pluginAllocations;
using test::RecordBytes;
using test::sameBytes;

// Each test gets a new Factory holding one reference, and TearDown requires the last release to
// reach 0, so every test must return any reference it adds.
class FactoryTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(factory->release(), 0u); }

  IPluginFactory3* factory = new Factory;
};

// Pairs an interface ID with the name shown in SCOPED_TRACE output and used as the parameterized
// test's name.
struct NamedId {
  const char* name;
  const char8* iid;
};

TEST_F(FactoryTest, AnswersItsFourInterfacesWithOnePointer) {
  const NamedId answered[] = {{"FUnknown", FUnknown::iid},
                              {"IPluginFactory", IPluginFactory::iid},
                              {"IPluginFactory2", IPluginFactory2::iid},
                              {"IPluginFactory3", IPluginFactory3::iid}};
  // count tracks the factory's references: 1 from new plus one per successful query; after four
  // queries it is 5, the final loop's releases return 4, 3, 2 and 1, and TearDown's release
  // reaches 0.
  uint32 count = 1;
  for (const NamedId& id : answered) {
    SCOPED_TRACE(id.name);
    void* obj = nullptr;
    ASSERT_EQ(factory->queryInterface(id.iid, &obj), kResultOk);
    // Every answered interface must give back the factory pointer itself, with no base-class
    // adjustment.
    EXPECT_EQ(obj, static_cast<void*>(factory));
    ++count;
    EXPECT_EQ(factory->addRef(), count + 1);
    EXPECT_EQ(factory->release(), count);
  }
  for (; count > 1; --count) EXPECT_EQ(factory->release(), count - 1);
}

TEST_F(FactoryTest, RefusesOtherInterfaces) {
  const NamedId refused[] = {{"null", nullptr},
                             {"IPluginBase", IPluginBase::iid},
                             {"IComponent", Vst::IComponent::iid},
                             {"IEditController", Vst::IEditController::iid},
                             {"IBStream", IBStream::iid}};
  for (const NamedId& id : refused) {
    SCOPED_TRACE(id.name);
    // obj starts out pointing at itself, so the check below proves a refusal writes nullptr rather
    // than leaving the old value.
    void* obj = &obj;
    EXPECT_EQ(factory->queryInterface(id.iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
  }
  EXPECT_EQ(factory->queryInterface(FUnknown::iid, nullptr), kInvalidArgument);
  // A count of 2 shows that no refused query kept a reference.
  EXPECT_EQ(factory->addRef(), 2u);
  EXPECT_EQ(factory->release(), 1u);
}

TEST_F(FactoryTest, FactoryInformation) {
  PFactoryInfo info;
  test::fillPattern(info);
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  RecordBytes<452> expected;
  expected.text(0, "Quillmoor");
  // The offsets follow the record's layout: 64 + 256 + 128 bytes of text put the int32 at 448, and
  // the record is 452 bytes in all.
  expected.int32(448, 16);
  EXPECT_TRUE(sameBytes(info, expected));
  EXPECT_EQ(factory->getFactoryInfo(nullptr), kInvalidArgument);
}

TEST_F(FactoryTest, ClassInformation) {
  // Only one class is offered, so index 0 is the only valid index for the three class-information
  // calls.
  EXPECT_EQ(factory->countClasses(), 1);
  PClassInfo info;
  test::fillPattern(info);
  ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
  RecordBytes<116> expected;
  // The 16-byte class ID comes first, then an int32 at 16 and text fields of 32 and 64 bytes at 20
  // and 52, for 116 bytes.
  expected.raw(0, classId, 16);
  expected.int32(16, 0x7FFFFFFF);
  expected.text(20, "Audio Module Class");
  expected.text(52, "Tarvi Spindrel");
  EXPECT_TRUE(sameBytes(info, expected));
}

TEST_F(FactoryTest, ClassInformation2) {
  PClassInfo2 info;
  test::fillPattern(info);
  ASSERT_EQ(factory->getClassInfo2(0, &info), kResultOk);
  RecordBytes<440> expected;
  expected.raw(0, classId, 16);
  expected.int32(16, 0x7FFFFFFF);
  expected.text(20, "Audio Module Class");
  expected.text(52, "Tarvi Spindrel");
  // The text fields from 120 on span 128, 64, 64 and 64 bytes, ending the record at 440.
  expected.text(120, "Fx|Analyzer");
  expected.text(248, "Quillmoor");
  expected.text(312, "1.9.0");
  expected.text(376, "VST 3.8");
  EXPECT_TRUE(sameBytes(info, expected));
}

TEST_F(FactoryTest, UnicodeClassInformation) {
  PClassInfoW info;
  test::fillPattern(info);
  ASSERT_EQ(factory->getClassInfoUnicode(0, &info), kResultOk);
  RecordBytes<696> expected;
  expected.raw(0, classId, 16);
  expected.int32(16, 0x7FFFFFFF);
  expected.text(20, "Audio Module Class");
  // Name, vendor and both versions are wide text of 128 bytes each, while the subcategory at 184
  // stays narrow; this moves every later offset and makes the record 696 bytes.
  expected.wide(52, "Tarvi Spindrel");
  expected.text(184, "Fx|Analyzer");
  expected.wide(312, "Quillmoor");
  expected.wide(440, "1.9.0");
  expected.wide(568, "VST 3.8");
  EXPECT_TRUE(sameBytes(info, expected));
}

TEST_F(FactoryTest, ClassInformationRefusesOtherIndicesAndNull) {
  // Indices next to the valid one and at both int32 extremes are refused by all three calls, and
  // holdsPattern shows that none of them wrote into the record.
  for (int32 index : {1, -1, 2, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(index);
    PClassInfo info;
    PClassInfo2 info2;
    PClassInfoW infoW;
    test::fillPattern(info);
    test::fillPattern(info2);
    test::fillPattern(infoW);
    EXPECT_EQ(factory->getClassInfo(index, &info), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo2(index, &info2), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfoUnicode(index, &infoW), kInvalidArgument);
    EXPECT_TRUE(test::holdsPattern(info));
    EXPECT_TRUE(test::holdsPattern(info2));
    EXPECT_TRUE(test::holdsPattern(infoW));
  }
  EXPECT_EQ(factory->getClassInfo(0, nullptr), kInvalidArgument);
  EXPECT_EQ(factory->getClassInfo2(0, nullptr), kInvalidArgument);
  EXPECT_EQ(factory->getClassInfoUnicode(0, nullptr), kInvalidArgument);
}

TEST_F(FactoryTest, HostContextIsNeitherNeededNorKept) {
  host::RecordingComponentHandler context;
  EXPECT_EQ(factory->setHostContext(nullptr), kResultOk);
  EXPECT_EQ(
      factory->setHostContext(static_cast<Vst::IComponentHandler*>(&context)),
      kResultOk);
  // A reference count still at 1 and no recorded calls show that the factory neither kept the
  // context nor called it.
  EXPECT_EQ(context.refCount, 1);
  EXPECT_TRUE(context.calls.empty());
}

// The view of the object that an interface names, computed from the object.
void* viewFor(Plugin* plugin, const char8* iid) {
  // The casts give each interface's subobject address, which can differ between bases of a
  // multiply derived class; IComponent stands in for FUnknown and IPluginBase, matching the
  // identity cast below.
  if (iidEqual(iid, Vst::IAudioProcessor::iid))
    return static_cast<Vst::IAudioProcessor*>(plugin);
  if (iidEqual(iid, Vst::IEditController::iid))
    return static_cast<Vst::IEditController*>(plugin);
  return static_cast<Vst::IComponent*>(plugin);
}

class CreateUnder : public FactoryTest,
                    public ::testing::WithParamInterface<NamedId> {};

TEST_P(CreateUnder, GivesThatViewWithOneReference) {
  const int living = pluginAllocations().living();
  void* obj = nullptr;
  // The new object starts with one reference and the FUnknown query adds a second, so the first
  // release returns 1 and the object stays counted in living until the last release.
  ASSERT_EQ(factory->createInstance(classId, GetParam().iid, &obj), kResultOk);
  ASSERT_NE(obj, nullptr);
  auto* unknown = static_cast<FUnknown*>(obj);

  void* identity = nullptr;
  ASSERT_EQ(unknown->queryInterface(FUnknown::iid, &identity), kResultOk);
  // The identity pointer is the IComponent view, so it is converted through IComponent before the
  // downcast to Plugin.
  auto* plugin = static_cast<Plugin*>(static_cast<Vst::IComponent*>(identity));
  EXPECT_EQ(obj, viewFor(plugin, GetParam().iid));
  EXPECT_EQ(unknown->release(), 1u);

  EXPECT_EQ(pluginAllocations().living(), living + 1);
  EXPECT_EQ(unknown->release(), 0u);
  EXPECT_EQ(pluginAllocations().living(), living);
}

// Each case is named after its interface, for example
// Interfaces/CreateUnder.GivesThatViewWithOneReference/IComponent.
INSTANTIATE_TEST_SUITE_P(
    Interfaces, CreateUnder,
    ::testing::Values(NamedId{"FUnknown", FUnknown::iid},
                      NamedId{"IPluginBase", IPluginBase::iid},
                      NamedId{"IComponent", Vst::IComponent::iid},
                      NamedId{"IAudioProcessor", Vst::IAudioProcessor::iid},
                      NamedId{"IEditController", Vst::IEditController::iid}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FactoryTest, CreationUnderAnUnansweredInterfaceLeavesNoObject) {
  const NamedId refused[] = {
      {"null", nullptr},
      {"IPluginFactory", IPluginFactory::iid},
      {"IConnectionPoint", Vst::IConnectionPoint::iid},
      {"IEditController2", Vst::IEditController2::iid},
      {"IProcessContextRequirements", Vst::IProcessContextRequirements::iid},
      {"IPlugView", IPlugView::iid}};
  for (const NamedId& id : refused) {
    SCOPED_TRACE(id.name);
    const test::PluginAllocations before = pluginAllocations();
    void* obj = &obj;
    EXPECT_EQ(factory->createInstance(classId, id.iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    const test::PluginAllocations after = pluginAllocations();
    // One more allocation but no more living objects: the object is built, the interface is
    // refused, and the object is gone by the time createInstance returns.
    EXPECT_EQ(after.allocated, before.allocated + 1);
    EXPECT_EQ(after.living(), before.living());
  }
}

TEST_F(FactoryTest, ForeignClassIdCreatesNothing) {
  TUID flipped;
  std::memcpy(flipped, classId, sizeof(TUID));
  // Flipping the lowest bit of the last byte gives an ID that differs from classId by one bit.
  flipped[15] = static_cast<char8>(flipped[15] ^ 1);
  const NamedId foreign[] = {{"null", nullptr},
                             {"one bit off", flipped},
                             {"an interface ID", Vst::IComponent::iid}};
  for (const NamedId& cid : foreign) {
    SCOPED_TRACE(cid.name);
    const int allocated = pluginAllocations().allocated;
    void* obj = &obj;
    EXPECT_EQ(factory->createInstance(cid.iid, Vst::IComponent::iid, &obj),
              kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // Unlike a refused interface, a foreign class ID allocates nothing at all.
    EXPECT_EQ(pluginAllocations().allocated, allocated);
  }
}

TEST_F(FactoryTest, NullOutPointerCreatesNothing) {
  const int allocated = pluginAllocations().allocated;
  EXPECT_EQ(factory->createInstance(classId, Vst::IComponent::iid, nullptr),
            kInvalidArgument);
  EXPECT_EQ(pluginAllocations().allocated, allocated);
}

TEST_F(FactoryTest, AllocationFailureIsReported) {
  const int living = pluginAllocations().living();
  void* obj = &obj;
  {
    // While failing is in scope the plug-in allocation fails; createInstance reports kOutOfMemory,
    // still writes nullptr, and leaves the living count unchanged.
    test::FailingPluginAllocation failing;
    EXPECT_EQ(factory->createInstance(classId, Vst::IComponent::iid, &obj),
              kOutOfMemory);
  }
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(pluginAllocations().living(), living);
}

TEST_F(FactoryTest, ObjectsOutliveTheFactoryAndEachOther) {
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(factory->createInstance(classId, Vst::IComponent::iid, &first),
            kResultOk);
  ASSERT_EQ(factory->createInstance(classId, Vst::IComponent::iid, &second),
            kResultOk);
  EXPECT_NE(first, second);
  auto* a = static_cast<Vst::IComponent*>(first);
  auto* b = static_cast<Vst::IComponent*>(second);
  EXPECT_EQ(a->initialize(nullptr), kResultOk);
  EXPECT_EQ(b->initialize(nullptr), kResultOk);

  // A factory of its own, released while its object lives on.
  IPluginFactory* other = new Factory;
  void* third = nullptr;
  ASSERT_EQ(other->createInstance(classId, Vst::IComponent::iid, &third),
            kResultOk);
  // A count of 0 here while third still works shows that the object holds no reference to its
  // factory.
  EXPECT_EQ(other->release(), 0u);
  auto* c = static_cast<Vst::IComponent*>(third);
  EXPECT_EQ(c->getBusCount(Vst::kAudio, Vst::kInput), 1);

  // Each object holds its own single reference: releasing a leaves b working, and b's second
  // initialize returns kResultFalse because b keeps its own initialized state.
  EXPECT_EQ(a->release(), 0u);
  EXPECT_EQ(b->initialize(nullptr), kResultFalse);
  EXPECT_EQ(b->release(), 0u);
  EXPECT_EQ(c->release(), 0u);
}

}  // namespace
}  // namespace tarvi
