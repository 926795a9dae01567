// The table slot of every operation that the plug-in implements or calls,
// taken from our declarations and compared with travesty's tables (or, where
// travesty has none, with the published slot numbers); then a host built on
// travesty's C tables drives the real factory and plug-in.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/factory.h"
#include "core/plugin.h"
#include "tests/conformance/travesty.h"
#include "vst3/controller.h"
#include "vst3/view.h"

// travesty's *_cpp tables derive from v3_funknown, which makes them
// non-standard-layout to the compiler; their offsets are still plain.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The slot of a virtual member function, from its Itanium-ABI pointer to
// member (used by GCC and MinGW alike): one more than the byte offset of its
// entry in the table.
template <typename Member>
std::ptrdiff_t slotOf(Member member) {
  // Only a pointer to member function has the two-word Itanium form that is read below; a pointer
  // to a data member would be a single word.
  static_assert(std::is_member_function_pointer_v<Member>);
  // Under the Itanium ABI a pointer to member function is a function word followed by a
  // this-adjustment. For a virtual function, the first word holds the entry's byte offset in the
  // table plus one.
  struct Itanium {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  };
  // A different size would mean some other layout, where reading two words would misread the
  // pointer. The build stops here instead.
  static_assert(sizeof(Member) == sizeof(Itanium));
  Itanium value;
  // memcpy copies the pointer's bytes without an aliasing cast. The adjustment is copied but never
  // used, because the slot lies only in the first word.
  std::memcpy(&value, &member, sizeof(value));
  // A first word that is not one past a multiple of the pointer size is taken as a plain function
  // address. The -1 then fails the first check of the table test.
  if (value.ptr % sizeof(void*) != 1) return -1;  // not a virtual function
  // On a 64-bit target, an entry at byte offset 24 gives ptr 25, and (25 - 1) / 8 gives slot 3,
  // the first slot after the three FUnknown entries.
  return static_cast<std::ptrdiff_t>((value.ptr - 1) / sizeof(void*));
}

// Each entry of a travesty table is one function pointer, so its byte offset divided by the
// pointer size is its slot. For example, v3_funknown's unref at byte 16 on a 64-bit target is slot
// 2. Paths such as v1.num_classes reach into nested groups, whose offsets count from the start of
// the whole table.
#define THEIRS(Table, entry) \
  static_cast<std::ptrdiff_t>(offsetof(Table, entry) / sizeof(void*))

// One row of the comparison. The name is printed when the row fails.
struct Slot {
  const char* name;
  // The slot slotOf finds from our declaration, or -1 when the member is not virtual.
  std::ptrdiff_t ours;
  // The expected slot: an offset-derived index into travesty's table, or a literal where travesty
  // has no table.
  std::ptrdiff_t reference;
};

// Filled during dynamic initialization, because slotOf reads the pointer at run time. Both tests
// only read it.
const Slot slots[] = {
    {"FUnknown::queryInterface", slotOf(&FUnknown::queryInterface),
     THEIRS(v3_funknown, query_interface)},
    {"FUnknown::addRef", slotOf(&FUnknown::addRef), THEIRS(v3_funknown, ref)},
    {"FUnknown::release", slotOf(&FUnknown::release),
     THEIRS(v3_funknown, unref)},

    {"IPluginFactory::getFactoryInfo", slotOf(&IPluginFactory::getFactoryInfo),
     THEIRS(v3_plugin_factory_cpp, v1.get_factory_info)},
    {"IPluginFactory::countClasses", slotOf(&IPluginFactory::countClasses),
     THEIRS(v3_plugin_factory_cpp, v1.num_classes)},
    {"IPluginFactory::getClassInfo", slotOf(&IPluginFactory::getClassInfo),
     THEIRS(v3_plugin_factory_cpp, v1.get_class_info)},
    {"IPluginFactory::createInstance", slotOf(&IPluginFactory::createInstance),
     THEIRS(v3_plugin_factory_cpp, v1.create_instance)},
    {"IPluginFactory2::getClassInfo2", slotOf(&IPluginFactory2::getClassInfo2),
     THEIRS(v3_plugin_factory_cpp, v2.get_class_info_2)},
    {"IPluginFactory3::getClassInfoUnicode",
     slotOf(&IPluginFactory3::getClassInfoUnicode),
     THEIRS(v3_plugin_factory_cpp, v3.get_class_info_utf16)},
    {"IPluginFactory3::setHostContext",
     slotOf(&IPluginFactory3::setHostContext),
     THEIRS(v3_plugin_factory_cpp, v3.set_host_context)},

    {"IComponent::initialize", slotOf(&IComponent::initialize),
     THEIRS(v3_component_cpp, base.initialize)},
    {"IComponent::terminate", slotOf(&IComponent::terminate),
     THEIRS(v3_component_cpp, base.terminate)},
    {"IComponent::getControllerClassId",
     slotOf(&IComponent::getControllerClassId),
     THEIRS(v3_component_cpp, comp.get_controller_class_id)},
    {"IComponent::setIoMode", slotOf(&IComponent::setIoMode),
     THEIRS(v3_component_cpp, comp.set_io_mode)},
    {"IComponent::getBusCount", slotOf(&IComponent::getBusCount),
     THEIRS(v3_component_cpp, comp.get_bus_count)},
    {"IComponent::getBusInfo", slotOf(&IComponent::getBusInfo),
     THEIRS(v3_component_cpp, comp.get_bus_info)},
    {"IComponent::getRoutingInfo", slotOf(&IComponent::getRoutingInfo),
     THEIRS(v3_component_cpp, comp.get_routing_info)},
    {"IComponent::activateBus", slotOf(&IComponent::activateBus),
     THEIRS(v3_component_cpp, comp.activate_bus)},
    {"IComponent::setActive", slotOf(&IComponent::setActive),
     THEIRS(v3_component_cpp, comp.set_active)},
    {"IComponent::setState", slotOf(&IComponent::setState),
     THEIRS(v3_component_cpp, comp.set_state)},
    {"IComponent::getState", slotOf(&IComponent::getState),
     THEIRS(v3_component_cpp, comp.get_state)},

    {"IAudioProcessor::setBusArrangements",
     slotOf(&IAudioProcessor::setBusArrangements),
     THEIRS(v3_audio_processor_cpp, proc.set_bus_arrangements)},
    {"IAudioProcessor::getBusArrangement",
     slotOf(&IAudioProcessor::getBusArrangement),
     THEIRS(v3_audio_processor_cpp, proc.get_bus_arrangement)},
    {"IAudioProcessor::canProcessSampleSize",
     slotOf(&IAudioProcessor::canProcessSampleSize),
     THEIRS(v3_audio_processor_cpp, proc.can_process_sample_size)},
    {"IAudioProcessor::getLatencySamples",
     slotOf(&IAudioProcessor::getLatencySamples),
     THEIRS(v3_audio_processor_cpp, proc.get_latency_samples)},
    {"IAudioProcessor::setupProcessing",
     slotOf(&IAudioProcessor::setupProcessing),
     THEIRS(v3_audio_processor_cpp, proc.setup_processing)},
    {"IAudioProcessor::setProcessing", slotOf(&IAudioProcessor::setProcessing),
     THEIRS(v3_audio_processor_cpp, proc.set_processing)},
    {"IAudioProcessor::process", slotOf(&IAudioProcessor::process),
     THEIRS(v3_audio_processor_cpp, proc.process)},
    {"IAudioProcessor::getTailSamples",
     slotOf(&IAudioProcessor::getTailSamples),
     THEIRS(v3_audio_processor_cpp, proc.get_tail_samples)},

    {"IEditController::initialize", slotOf(&IEditController::initialize),
     THEIRS(v3_edit_controller_cpp, base.initialize)},
    {"IEditController::terminate", slotOf(&IEditController::terminate),
     THEIRS(v3_edit_controller_cpp, base.terminate)},
    {"IEditController::setComponentState",
     slotOf(&IEditController::setComponentState),
     THEIRS(v3_edit_controller_cpp, ctrl.set_component_state)},
    {"IEditController::setState", slotOf(&IEditController::setState),
     THEIRS(v3_edit_controller_cpp, ctrl.set_state)},
    {"IEditController::getState", slotOf(&IEditController::getState),
     THEIRS(v3_edit_controller_cpp, ctrl.get_state)},
    {"IEditController::getParameterCount",
     slotOf(&IEditController::getParameterCount),
     THEIRS(v3_edit_controller_cpp, ctrl.get_parameter_count)},
    {"IEditController::getParameterInfo",
     slotOf(&IEditController::getParameterInfo),
     THEIRS(v3_edit_controller_cpp, ctrl.get_parameter_info)},
    {"IEditController::getParamStringByValue",
     slotOf(&IEditController::getParamStringByValue),
     THEIRS(v3_edit_controller_cpp, ctrl.get_parameter_string_for_value)},
    {"IEditController::getParamValueByString",
     slotOf(&IEditController::getParamValueByString),
     THEIRS(v3_edit_controller_cpp, ctrl.get_parameter_value_for_string)},
    {"IEditController::normalizedParamToPlain",
     slotOf(&IEditController::normalizedParamToPlain),
     THEIRS(v3_edit_controller_cpp, ctrl.normalised_parameter_to_plain)},
    {"IEditController::plainParamToNormalized",
     slotOf(&IEditController::plainParamToNormalized),
     THEIRS(v3_edit_controller_cpp, ctrl.plain_parameter_to_normalised)},
    {"IEditController::getParamNormalized",
     slotOf(&IEditController::getParamNormalized),
     THEIRS(v3_edit_controller_cpp, ctrl.get_parameter_normalised)},
    {"IEditController::setParamNormalized",
     slotOf(&IEditController::setParamNormalized),
     THEIRS(v3_edit_controller_cpp, ctrl.set_parameter_normalised)},
    {"IEditController::setComponentHandler",
     slotOf(&IEditController::setComponentHandler),
     THEIRS(v3_edit_controller_cpp, ctrl.set_component_handler)},
    {"IEditController::createView", slotOf(&IEditController::createView),
     THEIRS(v3_edit_controller_cpp, ctrl.create_view)},

    // travesty gives the host's handlers and stream no tables of their own;
    // these are the published slots.
    {"IComponentHandler::beginEdit", slotOf(&IComponentHandler::beginEdit), 3},
    {"IComponentHandler::performEdit", slotOf(&IComponentHandler::performEdit),
     4},
    {"IComponentHandler::endEdit", slotOf(&IComponentHandler::endEdit), 5},
    {"IComponentHandler::restartComponent",
     slotOf(&IComponentHandler::restartComponent), 6},
    {"IComponentHandler2::setDirty", slotOf(&IComponentHandler2::setDirty), 3},
    {"IComponentHandler2::requestOpenEditor",
     slotOf(&IComponentHandler2::requestOpenEditor), 4},
    {"IComponentHandler2::startGroupEdit",
     slotOf(&IComponentHandler2::startGroupEdit), 5},
    {"IComponentHandler2::finishGroupEdit",
     slotOf(&IComponentHandler2::finishGroupEdit), 6},
    {"IBStream::read", slotOf(&IBStream::read), 3},
    {"IBStream::write", slotOf(&IBStream::write), 4},
    {"IBStream::seek", slotOf(&IBStream::seek), 5},
    {"IBStream::tell", slotOf(&IBStream::tell), 6},

    {"IParameterChanges::getParameterCount",
     slotOf(&IParameterChanges::getParameterCount),
     THEIRS(v3_param_changes_cpp, changes.get_param_count)},
    {"IParameterChanges::getParameterData",
     slotOf(&IParameterChanges::getParameterData),
     THEIRS(v3_param_changes_cpp, changes.get_param_data)},
    {"IParameterChanges::addParameterData",
     slotOf(&IParameterChanges::addParameterData),
     THEIRS(v3_param_changes_cpp, changes.add_param_data)},
    {"IParamValueQueue::getParameterId",
     slotOf(&IParamValueQueue::getParameterId),
     THEIRS(v3_param_value_queue_cpp, queue.get_param_id)},
    {"IParamValueQueue::getPointCount",
     slotOf(&IParamValueQueue::getPointCount),
     THEIRS(v3_param_value_queue_cpp, queue.get_point_count)},
    {"IParamValueQueue::getPoint", slotOf(&IParamValueQueue::getPoint),
     THEIRS(v3_param_value_queue_cpp, queue.get_point)},
    {"IParamValueQueue::addPoint", slotOf(&IParamValueQueue::addPoint),
     THEIRS(v3_param_value_queue_cpp, queue.add_point)},

    {"IPlugView::isPlatformTypeSupported",
     slotOf(&IPlugView::isPlatformTypeSupported),
     THEIRS(v3_plugin_view_cpp, view.is_platform_type_supported)},
    {"IPlugView::attached", slotOf(&IPlugView::attached),
     THEIRS(v3_plugin_view_cpp, view.attached)},
    {"IPlugView::removed", slotOf(&IPlugView::removed),
     THEIRS(v3_plugin_view_cpp, view.removed)},
    {"IPlugView::onWheel", slotOf(&IPlugView::onWheel),
     THEIRS(v3_plugin_view_cpp, view.on_wheel)},
    {"IPlugView::onKeyDown", slotOf(&IPlugView::onKeyDown),
     THEIRS(v3_plugin_view_cpp, view.on_key_down)},
    {"IPlugView::onKeyUp", slotOf(&IPlugView::onKeyUp),
     THEIRS(v3_plugin_view_cpp, view.on_key_up)},
    {"IPlugView::getSize", slotOf(&IPlugView::getSize),
     THEIRS(v3_plugin_view_cpp, view.get_size)},
    {"IPlugView::onSize", slotOf(&IPlugView::onSize),
     THEIRS(v3_plugin_view_cpp, view.on_size)},
    {"IPlugView::onFocus", slotOf(&IPlugView::onFocus),
     THEIRS(v3_plugin_view_cpp, view.on_focus)},
    {"IPlugView::setFrame", slotOf(&IPlugView::setFrame),
     THEIRS(v3_plugin_view_cpp, view.set_frame)},
    {"IPlugView::canResize", slotOf(&IPlugView::canResize),
     THEIRS(v3_plugin_view_cpp, view.can_resize)},
    {"IPlugView::checkSizeConstraint", slotOf(&IPlugView::checkSizeConstraint),
     THEIRS(v3_plugin_view_cpp, view.check_size_constraint)},
    {"IPlugFrame::resizeView", slotOf(&IPlugFrame::resizeView),
     THEIRS(v3_plugin_frame_cpp, frame.resize_view)},
};

// Every row is checked without stopping at the first mismatch, so one run lists every misplaced
// operation.
TEST(Slots, EveryOperationSitsWhereTheHostLooksForIt) {
  for (const Slot& slot : slots) {
    // Tags each failure below with the row's name.
    SCOPED_TRACE(slot.name);
    // A non-virtual member gives -1 and cannot sit in any table, so the equality below fails too.
    EXPECT_GE(slot.ours, 0) << "not a virtual function";
    EXPECT_EQ(slot.ours, slot.reference);
  }
}

// A host that knows only travesty's C tables: an object is a pointer to its
// table pointer, and every entry takes the object as its first argument.
template <typename Table>
Table* table(void* object) {
  // The object's first word is read as its table pointer. The host reaches our entries through
  // travesty's layout alone, never through our headers.
  return *static_cast<Table**>(object);
}

TEST(Slots, AHostOnTravestysTablesDrivesTheFactoryAndThePlugin) {
  // The cast selects the IPluginFactory3 subobject, whose single table holds the v1, v2 and v3
  // entries in sequence. From here on the host holds the only reference.
  void* factory = static_cast<IPluginFactory3*>(new tarvi::Factory);
  auto* f = table<v3_plugin_factory_cpp>(factory);

  // The factory offers one class, and index 0 is used for every class query below.
  EXPECT_EQ(f->v1.num_classes(factory), 1);
  // Zero-filled, so the string comparisons read terminated text.
  v3_factory_info info{};
  ASSERT_EQ(f->v1.get_factory_info(factory, &info), V3_OK);
  EXPECT_STREQ(info.vendor, "Quillmoor");
  EXPECT_EQ(info.flags, 0x10);
  v3_class_info_3 unicode{};
  ASSERT_EQ(f->v3.get_class_info_utf16(factory, 0, &unicode), V3_OK);
  // The name fields of the _3 info are UTF-16, so only the first code unit is compared with a
  // character.
  EXPECT_EQ(unicode.name[0], 'T');
  v3_class_info_2 classInfo{};
  ASSERT_EQ(f->v2.get_class_info_2(factory, 0, &classInfo), V3_OK);
  // The subcategories are joined by a bar into one string, which is compared whole.
  EXPECT_STREQ(classInfo.sub_categories, "Fx|Analyzer");

  void* component = nullptr;
  // The class ID comes from the info just read rather than from a constant, so the factory must
  // accept the same ID it reports.
  ASSERT_EQ(f->v1.create_instance(factory, classInfo.class_id, v3_component_iid,
                                  &component),
            V3_OK);
  // Releasing the host's only factory reference brings the count to 0. The created component
  // therefore holds no reference to its factory and outlives it here.
  EXPECT_EQ(f->unref(factory), 0u);

  auto* c = table<v3_component_cpp>(component);
  // A null host context is accepted.
  EXPECT_EQ(c->base.initialize(component, nullptr), V3_OK);
  EXPECT_EQ(c->comp.get_bus_count(component, V3_AUDIO, V3_OUTPUT), 1);
  v3_bus_info bus{};
  // Audio output bus 0 reports two channels and the default-active flag.
  ASSERT_EQ(c->comp.get_bus_info(component, V3_AUDIO, V3_OUTPUT, 0, &bus),
            V3_OK);
  EXPECT_EQ(bus.channel_count, 2);
  EXPECT_EQ(bus.flags, static_cast<uint32_t>(V3_DEFAULT_ACTIVE));
  // Input bus index 1 answers V3_INVALID_ARG. The cast gives both sides the type v3_result.
  EXPECT_EQ(c->comp.activate_bus(component, V3_AUDIO, V3_INPUT, 1, true),
            static_cast<v3_result>(V3_INVALID_ARG));

  void* processor = nullptr;
  // query_interface sits in the first slots of every table, so the component's table reaches it.
  // Success adds a reference to the one object, bringing the count to 2.
  ASSERT_EQ(c->query_interface(component, v3_audio_processor_iid, &processor),
            V3_OK);
  auto* p = table<v3_audio_processor_cpp>(processor);
  v3_speaker_arrangement mono = V3_SPEAKER_M;
  // One mono bus in and one out. The arrangement read back from input 0 must be the one just set.
  EXPECT_EQ(p->proc.set_bus_arrangements(processor, &mono, 1, &mono, 1), V3_OK);
  v3_speaker_arrangement arrangement = 0;
  ASSERT_EQ(p->proc.get_bus_arrangement(processor, V3_INPUT, 0, &arrangement),
            V3_OK);
  EXPECT_EQ(arrangement, static_cast<v3_speaker_arrangement>(V3_SPEAKER_M));
  // 64-bit samples are supported, and latency and tail are both zero.
  EXPECT_EQ(p->proc.can_process_sample_size(processor, V3_SAMPLE_64), V3_OK);
  EXPECT_EQ(p->proc.get_latency_samples(processor), 0u);
  EXPECT_EQ(p->proc.get_tail_samples(processor), 0u);

  void* controller = nullptr;
  // The processor grants the controller interface on the same object, raising the count to 3.
  ASSERT_EQ(p->query_interface(processor, v3_edit_controller_iid, &controller),
            V3_OK);
  auto* e = table<v3_edit_controller_cpp>(controller);
  // After initialization through the component, the controller's own initialize answers V3_FALSE
  // rather than V3_OK.
  EXPECT_EQ(e->base.initialize(controller, nullptr), V3_FALSE);
  // The name "view" yields no view.
  EXPECT_EQ(e->ctrl.create_view(controller, "view"), nullptr);
  EXPECT_EQ(e->base.terminate(controller), V3_OK);

  void* identity = nullptr;
  ASSERT_EQ(e->query_interface(controller, v3_funknown_iid, &identity), V3_OK);
  // The FUnknown identity is the component's own pointer, now at count 4, so it can be released
  // through the component's table.
  EXPECT_EQ(identity, component);
  // Each release returns the remaining count, 4 dropping to 3, 2, 1 and finally 0. This shows that
  // all four pointers share one count.
  EXPECT_EQ(c->unref(identity), 3u);
  EXPECT_EQ(e->unref(controller), 2u);
  EXPECT_EQ(p->unref(processor), 1u);
  EXPECT_EQ(c->unref(component), 0u);
}

}  // namespace
