// The built module, loaded by path exactly as a Windows host loads it, and
// driven only through the VST 3 interfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/module/loaded_module.h"
#include "tools/hostkit/module_loader.h"
#include "vst3/controller.h"
#include "vst3/factory.h"
#include "vst3/view.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

using EntryProc = bool(PLUGIN_API*)();

// Each test starts with the module loaded, one factory reference held in factory, and cid set to
// the factory's first class.
class ModuleTest : public tarvi::test::LoadedModule {
 protected:
  // The fixture's reference should be the last one, so releasing it must reach 0; tests that
  // release the factory themselves set factory to null to skip this.
  void TearDown() override {
    if (factory != nullptr) {
      EXPECT_EQ(factory->release(), 0u);
    }
  }

  // Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in void functions;
  // on failure it returns whatever createInstance left in obj, which callers then check against
  // null.
  template <typename Interface>
  Interface* create() {
    void* obj = nullptr;
    EXPECT_EQ(factory->createInstance(cid, Interface::iid, &obj), kResultOk);
    return static_cast<Interface*>(obj);
  }
};

// Looks up an exported entry point by name and converts it to a parameterless function returning
// bool; the caller asserts the result is non-null before calling it.
EntryProc entry(const tarvi::host::Module& module, const char* name) {
  return reinterpret_cast<EntryProc>(
      reinterpret_cast<void*>(module.symbol(name)));
}

TEST_F(ModuleTest, InitDllAndExitDllAnswerTrue) {
  ASSERT_NE(entry(module, "InitDll"), nullptr);
  ASSERT_NE(entry(module, "ExitDll"), nullptr);
  // Init, exit, then init again shows the module can be initialized a second time after ExitDll.
  EXPECT_TRUE(entry(module, "InitDll")());
  EXPECT_TRUE(entry(module, "ExitDll")());
  EXPECT_TRUE(entry(module, "InitDll")());
}

TEST_F(ModuleTest, EveryCallMakesANewFactory) {
  IPluginFactory* second = module.createFactory();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, factory);
  // A fresh factory starts with one reference, so addRef gives 2 and release brings it back to 1.
  EXPECT_EQ(second->addRef(), 2u);
  EXPECT_EQ(second->release(), 1u);
  EXPECT_EQ(factory->release(), 0u);
  // Cleared so TearDown does not release the already-freed first factory.
  factory = nullptr;

  // The other factory is untouched by the first one's end.
  EXPECT_EQ(second->countClasses(), 1);
  void* obj = nullptr;
  ASSERT_EQ(second->createInstance(cid, IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(static_cast<IComponent*>(obj)->release(), 0u);
  EXPECT_EQ(second->release(), 0u);
}

TEST_F(ModuleTest, ListsTheFactoryAndItsClass) {
  PFactoryInfo info{};
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Quillmoor");
  EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
  ASSERT_EQ(factory->countClasses(), 1);

  PClassInfo classInfo{};
  ASSERT_EQ(factory->getClassInfo(0, &classInfo), kResultOk);
  EXPECT_STREQ(classInfo.category, "Audio Module Class");
  EXPECT_STREQ(classInfo.name, "Tarvi Spindrel");
  EXPECT_EQ(classInfo.cardinality, PClassInfo::kManyInstances);

  void* obj = nullptr;
  ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid, &obj), kResultOk);
  auto* factory3 = static_cast<IPluginFactory3*>(obj);
  PClassInfo2 info2;
  ASSERT_EQ(factory3->getClassInfo2(0, &info2), kResultOk);
  EXPECT_STREQ(info2.subCategories, "Fx|Analyzer");
  EXPECT_STREQ(info2.vendor, "Quillmoor");
  EXPECT_STREQ(info2.version, "1.9.0");
  EXPECT_STREQ(info2.sdkVersion, "VST 3.8");
  PClassInfoW infoW;
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &infoW), kResultOk);
  EXPECT_EQ(std::u16string(infoW.name), u"Tarvi Spindrel");
  EXPECT_EQ(std::u16string(infoW.vendor), u"Quillmoor");
  EXPECT_EQ(factory3->setHostContext(nullptr), kResultOk);
  EXPECT_EQ(factory3->release(), 1u);
}

TEST_F(ModuleTest, CreatesThePlugInUnderEachInterface) {
  const struct {
    const char* name;
    const char8* iid;
  } interfaces[] = {{"FUnknown", FUnknown::iid},
                    {"IPluginBase", IPluginBase::iid},
                    {"IComponent", IComponent::iid},
                    {"IAudioProcessor", IAudioProcessor::iid},
                    {"IEditController", IEditController::iid}};
  for (const auto& i : interfaces) {
    SCOPED_TRACE(i.name);
    void* obj = nullptr;
    // The same class is created under each interface ID in turn, and any of them must yield an
    // object.
    ASSERT_EQ(factory->createInstance(cid, i.iid, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    // The view given out answers its own interface with itself.
    void* same = nullptr;
    auto* unknown = static_cast<FUnknown*>(obj);
    ASSERT_EQ(unknown->queryInterface(i.iid, &same), kResultOk);
    EXPECT_EQ(same, obj);
    // The queryInterface above added a reference to the one from createInstance, so two releases
    // take the count from 2 to 1 to 0.
    EXPECT_EQ(unknown->release(), 1u);
    EXPECT_EQ(unknown->release(), 0u);
  }
  // Starts as a non-null value so that the check below proves createInstance writes null when it
  // refuses an interface.
  void* obj = &obj;
  EXPECT_EQ(factory->createInstance(cid, IPlugView::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
}

TEST_F(ModuleTest, AHostSession) {
  // One object serves as component, processor and controller, so each queryInterface below adds a
  // reference to it.
  IComponent* component = create<IComponent>();
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->initialize(nullptr), kResultOk);

  void* obj = nullptr;
  ASSERT_EQ(component->queryInterface(IEditController::iid, &obj), kResultOk);
  auto* controller = static_cast<IEditController*>(obj);
  // The component's initialize already initialized this same object, so a second initialize
  // through the controller is refused.
  EXPECT_EQ(controller->initialize(nullptr), kResultFalse);
  TUID controllerId;
  // There is no separate controller class to name, since the component answers IEditController
  // itself.
  EXPECT_EQ(component->getControllerClassId(controllerId), kNotImplemented);

  ASSERT_EQ(component->queryInterface(IAudioProcessor::iid, &obj), kResultOk);
  auto* processor = static_cast<IAudioProcessor*>(obj);

  EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
  const struct {
    BusDirection dir;
    const char16_t* name;
  } buses[] = {{kInput, u"audio in / analyze"},
               {kOutput, u"audio out / unchanged"}};
  for (const auto& b : buses) {
    BusInfo bus{};
    ASSERT_EQ(component->getBusInfo(kAudio, b.dir, 0, bus), kResultOk);
    EXPECT_EQ(std::u16string(bus.name), b.name);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.flags, static_cast<uint32>(BusInfo::kDefaultActive));
    EXPECT_EQ(component->activateBus(kAudio, b.dir, 0, 1), kResultOk);
  }

  SpeakerArrangement in = SpeakerArr::kMono, out = SpeakerArr::kMono;
  EXPECT_EQ(processor->setBusArrangements(&in, 1, &out, 1), kResultOk);
  SpeakerArrangement arr = 0;
  ASSERT_EQ(processor->getBusArrangement(kOutput, 0, arr), kResultOk);
  EXPECT_EQ(arr, SpeakerArr::kMono);
  out = SpeakerArr::kStereo;
  // A mono input with a stereo output is refused, while mono to mono was accepted.
  EXPECT_EQ(processor->setBusArrangements(&in, 1, &out, 1), kResultFalse);
  EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultOk);
  EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultOk);
  // 2 is neither kSample32 nor kSample64.
  EXPECT_EQ(processor->canProcessSampleSize(2), kResultFalse);
  EXPECT_EQ(processor->getLatencySamples(), 0u);
  EXPECT_EQ(processor->getTailSamples(), 0u);
  EXPECT_EQ(component->setActive(1), kResultOk);
  EXPECT_EQ(component->setActive(0), kResultOk);

  EXPECT_EQ(controller->terminate(), kResultOk);
  // Terminating through the controller ends the shared object's initialization, so the component
  // can initialize again.
  EXPECT_EQ(component->initialize(nullptr), kResultOk);
  EXPECT_EQ(component->terminate(), kResultOk);

  // Three references are held (one from create, two from queryInterface), so the releases count 2,
  // 1, 0.
  EXPECT_EQ(processor->release(), 2u);
  EXPECT_EQ(controller->release(), 1u);
  EXPECT_EQ(component->release(), 0u);
}

TEST(ModuleLoading, BundleFolderAndModulePathNameTheSameLibrary) {
  tarvi::host::Module byFile;
  std::string error;
  ASSERT_TRUE(byFile.load(TARVI_MODULE_PATH, error)) << error;
  // The bundle folder, with or without a trailing slash, must resolve to the library already
  // loaded by byFile, so the system returns the same handle.
  for (const char* bundle : {TARVI_BUNDLE_PATH, TARVI_BUNDLE_PATH "/"}) {
    SCOPED_TRACE(bundle);
    tarvi::host::Module byBundle;
    ASSERT_TRUE(byBundle.load(bundle, error)) << error;
    EXPECT_EQ(byBundle.handle(), byFile.handle());
    IPluginFactory* factory = byBundle.createFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->countClasses(), 1);
    EXPECT_EQ(factory->release(), 0u);
  }
}

TEST(ModuleLoading, AMissingModuleIsReported) {
  tarvi::host::Module module;
  std::string error;
  // The Z: drive is the Unix root under Wine, so this names a path that is absent on the test
  // machine.
  EXPECT_FALSE(module.load("Z:/nonexistent/Nothing.vst3", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(module.loaded());
  EXPECT_EQ(module.createFactory(), nullptr);
}

}  // namespace
