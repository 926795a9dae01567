// Compile-time checks of our VST 3 declarations: every record's size,
// alignment and field offsets, every interface ID's 16 bytes, the result
// codes and the constants. Each is compared with travesty's declaration and
// with the figures read off the published SDK.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/conformance/travesty.h"
#include "vst3/component.h"
#include "vst3/controller.h"
#include "vst3/factory.h"
#include "vst3/processor.h"
#include "vst3/view.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Our record against travesty's and the published size and alignment.
#define RECORD(Ours, Theirs, size, align)                               \
  static_assert(sizeof(Ours) == (size) && sizeof(Theirs) == (size),     \
                #Ours " size");                                         \
  static_assert(alignof(Ours) == (align) && alignof(Theirs) == (align), \
                #Ours " alignment")

// One field: same offset and size as travesty's and as published.
#define FIELD(Ours, ours, Theirs, theirs, offset, size)                 \
  static_assert(offsetof(Ours, ours) == (offset) &&                     \
                    offsetof(Theirs, theirs) == (offset),               \
                #Ours "::" #ours " offset");                            \
  static_assert(                                                        \
      sizeof(Ours::ours) == (size) && sizeof(Theirs::theirs) == (size), \
      #Ours "::" #ours " size")

// 64 + 256 + 128 + 4 = 452 bytes, with no padding between the fields.
RECORD(PFactoryInfo, v3_factory_info, 452, 4);
FIELD(PFactoryInfo, vendor, v3_factory_info, vendor, 0, 64);
FIELD(PFactoryInfo, url, v3_factory_info, url, 64, 256);
FIELD(PFactoryInfo, email, v3_factory_info, email, 320, 128);
FIELD(PFactoryInfo, flags, v3_factory_info, flags, 448, 4);

// 16 + 4 + 32 + 64 = 116: the ID, the count and two char arrays, with no padding.
RECORD(PClassInfo, v3_class_info, 116, 4);
FIELD(PClassInfo, cid, v3_class_info, class_id, 0, 16);
FIELD(PClassInfo, cardinality, v3_class_info, cardinality, 16, 4);
FIELD(PClassInfo, category, v3_class_info, category, 20, 32);
FIELD(PClassInfo, name, v3_class_info, name, 52, 64);

// The PClassInfo fields come first and end at 116, followed by 4 + 128 + 64 * 3 bytes, which ends
// at 440.
RECORD(PClassInfo2, v3_class_info_2, 440, 4);
FIELD(PClassInfo2, cid, v3_class_info_2, class_id, 0, 16);
FIELD(PClassInfo2, cardinality, v3_class_info_2, cardinality, 16, 4);
FIELD(PClassInfo2, category, v3_class_info_2, category, 20, 32);
FIELD(PClassInfo2, name, v3_class_info_2, name, 52, 64);
FIELD(PClassInfo2, classFlags, v3_class_info_2, class_flags, 116, 4);
FIELD(PClassInfo2, subCategories, v3_class_info_2, sub_categories, 120, 128);
FIELD(PClassInfo2, vendor, v3_class_info_2, vendor, 248, 64);
FIELD(PClassInfo2, version, v3_class_info_2, version, 312, 64);
FIELD(PClassInfo2, sdkVersion, v3_class_info_2, sdk_version, 376, 64);

// Here name and the last three strings are 128 bytes, twice the PClassInfo2 sizes: 52 + 128 = 180,
// then 184, 312, 440 and 568, ending at 696.
RECORD(PClassInfoW, v3_class_info_3, 696, 4);
FIELD(PClassInfoW, cid, v3_class_info_3, class_id, 0, 16);
FIELD(PClassInfoW, cardinality, v3_class_info_3, cardinality, 16, 4);
FIELD(PClassInfoW, category, v3_class_info_3, category, 20, 32);
FIELD(PClassInfoW, name, v3_class_info_3, name, 52, 128);
FIELD(PClassInfoW, classFlags, v3_class_info_3, class_flags, 180, 4);
FIELD(PClassInfoW, subCategories, v3_class_info_3, sub_categories, 184, 128);
FIELD(PClassInfoW, vendor, v3_class_info_3, vendor, 312, 128);
FIELD(PClassInfoW, version, v3_class_info_3, version, 440, 128);
FIELD(PClassInfoW, sdkVersion, v3_class_info_3, sdk_version, 568, 128);

// A 256-byte name (128 UTF-16 units) between three 4-byte fields and two more: 12 + 256 + 8 = 276.
RECORD(BusInfo, v3_bus_info, 276, 4);
FIELD(BusInfo, mediaType, v3_bus_info, media_type, 0, 4);
FIELD(BusInfo, direction, v3_bus_info, direction, 4, 4);
FIELD(BusInfo, channelCount, v3_bus_info, channel_count, 8, 4);
FIELD(BusInfo, name, v3_bus_info, bus_name, 12, 256);
FIELD(BusInfo, busType, v3_bus_info, bus_type, 268, 4);
FIELD(BusInfo, flags, v3_bus_info, flags, 272, 4);

RECORD(RoutingInfo, v3_routing_info, 12, 4);
FIELD(RoutingInfo, mediaType, v3_routing_info, media_type, 0, 4);
FIELD(RoutingInfo, busIndex, v3_routing_info, bus_idx, 4, 4);
FIELD(RoutingInfo, channel, v3_routing_info, channel, 8, 4);

// The 8-byte field at 776 makes the alignment 8. Since 772 + 4 is already a multiple of 8, no
// padding is needed, and 792 also ends on a multiple of 8.
RECORD(ParameterInfo, v3_param_info, 792, 8);
FIELD(ParameterInfo, id, v3_param_info, param_id, 0, 4);
FIELD(ParameterInfo, title, v3_param_info, title, 4, 256);
FIELD(ParameterInfo, shortTitle, v3_param_info, short_title, 260, 256);
FIELD(ParameterInfo, units, v3_param_info, units, 516, 256);
FIELD(ParameterInfo, stepCount, v3_param_info, step_count, 772, 4);
FIELD(ParameterInfo, defaultNormalizedValue, v3_param_info,
      default_normalised_value, 776, 8);
FIELD(ParameterInfo, unitId, v3_param_info, unit_id, 784, 4);
FIELD(ParameterInfo, flags, v3_param_info, flags, 788, 4);

// Three 4-byte fields end at 12; 4 padding bytes put sampleRate at 16, so the size is 24.
RECORD(ProcessSetup, v3_process_setup, 24, 8);
FIELD(ProcessSetup, processMode, v3_process_setup, process_mode, 0, 4);
FIELD(ProcessSetup, symbolicSampleSize, v3_process_setup, symbolic_sample_size,
      4, 4);
FIELD(ProcessSetup, maxSamplesPerBlock, v3_process_setup, max_block_size, 8, 4);
FIELD(ProcessSetup, sampleRate, v3_process_setup, sample_rate, 16, 8);

// Both buffer fields sit at offset 16 with size 8, so they share storage. The 24-byte size and the
// pointer offsets assume 8-byte pointers.
RECORD(AudioBusBuffers, v3_audio_bus_buffers, 24, 8);
FIELD(AudioBusBuffers, numChannels, v3_audio_bus_buffers, num_channels, 0, 4);
FIELD(AudioBusBuffers, silenceFlags, v3_audio_bus_buffers,
      channel_silence_bitset, 8, 8);
FIELD(AudioBusBuffers, channelBuffers32, v3_audio_bus_buffers,
      channel_buffers_32, 16, 8);
FIELD(AudioBusBuffers, channelBuffers64, v3_audio_bus_buffers,
      channel_buffers_64, 16, 8);

// Five 4-byte fields end at 20 and are padded to 24; eight 8-byte fields follow, ending at 88.
RECORD(ProcessData, v3_process_data, 80, 8);
FIELD(ProcessData, processMode, v3_process_data, process_mode, 0, 4);
FIELD(ProcessData, symbolicSampleSize, v3_process_data, symbolic_sample_size, 4,
      4);
FIELD(ProcessData, numSamples, v3_process_data, nframes, 8, 4);
FIELD(ProcessData, numInputs, v3_process_data, num_input_buses, 12, 4);
FIELD(ProcessData, numOutputs, v3_process_data, num_output_buses, 16, 4);
FIELD(ProcessData, inputs, v3_process_data, inputs, 24, 8);
FIELD(ProcessData, outputs, v3_process_data, outputs, 32, 8);
FIELD(ProcessData, inputParameterChanges, v3_process_data, input_params, 40, 8);
FIELD(ProcessData, outputParameterChanges, v3_process_data, output_params, 48,
      8);
FIELD(ProcessData, inputEvents, v3_process_data, input_events, 56, 8);
FIELD(ProcessData, outputEvents, v3_process_data, output_events, 64, 8);
FIELD(ProcessData, processContext, v3_process_data, ctx, 72, 8);

// Two single bytes and a 2-byte mask give alignment 2 and size 4.
RECORD(Chord, v3_chord, 4, 2);
FIELD(Chord, keyNote, v3_chord, key_note, 0, 1);
FIELD(Chord, rootNote, v3_chord, root_note, 1, 1);
FIELD(Chord, chordMask, v3_chord, chord_mask, 2, 2);

RECORD(FrameRate, v3_frame_rate, 8, 4);
FIELD(FrameRate, framesPerSecond, v3_frame_rate, fps, 0, 4);
FIELD(FrameRate, flags, v3_frame_rate, flags, 4, 4);

// 4 padding bytes after state put sampleRate at 8. samplesToNextClock ends at 108, and padding to
// the 8-byte alignment makes 112.
RECORD(ProcessContext, v3_process_context, 112, 8);
FIELD(ProcessContext, state, v3_process_context, state, 0, 4);
FIELD(ProcessContext, sampleRate, v3_process_context, sample_rate, 8, 8);
FIELD(ProcessContext, projectTimeSamples, v3_process_context,
      project_time_in_samples, 16, 8);
FIELD(ProcessContext, systemTime, v3_process_context, system_time_ns, 24, 8);
FIELD(ProcessContext, continousTimeSamples, v3_process_context,
      continuous_time_in_samples, 32, 8);
FIELD(ProcessContext, projectTimeMusic, v3_process_context,
      project_time_quarters, 40, 8);
FIELD(ProcessContext, barPositionMusic, v3_process_context,
      bar_position_quarters, 48, 8);
FIELD(ProcessContext, cycleStartMusic, v3_process_context, cycle_start_quarters,
      56, 8);
FIELD(ProcessContext, cycleEndMusic, v3_process_context, cycle_end_quarters, 64,
      8);
FIELD(ProcessContext, tempo, v3_process_context, bpm, 72, 8);
FIELD(ProcessContext, timeSigNumerator, v3_process_context, time_sig_numerator,
      80, 4);
FIELD(ProcessContext, timeSigDenominator, v3_process_context, time_sig_denom,
      84, 4);
FIELD(ProcessContext, chord, v3_process_context, chord, 88, 4);
FIELD(ProcessContext, smpteOffsetSubframes, v3_process_context,
      smpte_offset_subframes, 92, 4);
FIELD(ProcessContext, frameRate, v3_process_context, frame_rate, 96, 8);
FIELD(ProcessContext, samplesToNextClock, v3_process_context,
      samples_to_next_clock, 104, 4);

// Four 4-byte coordinates in the order left, top, right, bottom.
RECORD(ViewRect, v3_view_rect, 16, 4);
FIELD(ViewRect, left, v3_view_rect, left, 0, 4);
FIELD(ViewRect, top, v3_view_rect, top, 4, 4);
FIELD(ViewRect, right, v3_view_rect, right, 8, 4);
FIELD(ViewRect, bottom, v3_view_rect, bottom, 12, 4);

// Basic types.
static_assert(sizeof(TUID) == 16 && sizeof(TChar) == 2 && sizeof(TBool) == 1);
// Only the total size is compared; String128's element layout is covered by the TChar size above.
static_assert(sizeof(String128) == sizeof(v3_str_128));
static_assert(sizeof(SpeakerArrangement) == sizeof(v3_speaker_arrangement));

// Interface IDs, byte for byte.
constexpr bool sameId(const InterfaceId& ours,
                      const unsigned char (&theirs)[16]) {
  // The cast makes each of our bytes compare as a value from 0 to 255, the same range as
  // travesty's unsigned bytes.
  for (int i = 0; i < 16; ++i)
    if (static_cast<unsigned char>(ours.bytes[i]) != theirs[i]) return false;
  return true;
}

// sameId is constexpr, so a wrong ID byte stops the build instead of failing a test.
static_assert(sameId(FUnknown::iid, v3_funknown_iid));
static_assert(sameId(IPluginBase::iid, v3_plugin_base_iid));
static_assert(sameId(IPluginFactory::iid, v3_plugin_factory_iid));
static_assert(sameId(IPluginFactory2::iid, v3_plugin_factory_2_iid));
static_assert(sameId(IPluginFactory3::iid, v3_plugin_factory_3_iid));
static_assert(sameId(IComponent::iid, v3_component_iid));
static_assert(sameId(IAudioProcessor::iid, v3_audio_processor_iid));
static_assert(sameId(IEditController::iid, v3_edit_controller_iid));
static_assert(sameId(IComponentHandler::iid, v3_component_handler_iid));
static_assert(sameId(IComponentHandler2::iid, v3_component_handler2_iid));
static_assert(sameId(IBStream::iid, v3_bstream_iid));
static_assert(sameId(IPlugView::iid, v3_plugin_view_iid));
static_assert(sameId(IPlugFrame::iid, v3_plugin_frame_iid));
static_assert(sameId(IParameterChanges::iid, v3_param_changes_iid));
static_assert(sameId(IParamValueQueue::iid, v3_param_value_queue_iid));
static_assert(sameId(IProcessContextRequirements::iid,
                     v3_process_context_requirements_iid));
static_assert(sameId(IConnectionPoint::iid, v3_connection_point_iid));

// travesty does not declare IEditController2; its bytes as published.
#if defined(_WIN32)
constexpr unsigned char editController2Id[16] = {
    0x59, 0xFE, 0x4E, 0x7F, 0x20, 0xF3, 0x67, 0x49,
    0xAC, 0x27, 0xA3, 0xAE, 0xAF, 0xB6, 0x30, 0x38};
#else
// The published bytes differ by platform, so _WIN32 chooses the table that this target must match.
constexpr unsigned char editController2Id[16] = {
    0x7F, 0x4E, 0xFE, 0x59, 0xF3, 0x20, 0x49, 0x67,
    0xAC, 0x27, 0xA3, 0xAE, 0xAF, 0xB6, 0x30, 0x38};
#endif
static_assert(sameId(IEditController2::iid, editController2Id));

// Result codes: travesty's and the published values of this platform.
#define RESULT(ours, theirs, windows, elsewhere)                               \
  static_assert(ours == static_cast<tresult>(theirs), #ours);                  \
  static_assert(                                                               \
      ours == static_cast<tresult>(targetIsWindows ? (windows) : (elsewhere)), \
      #ours " value")

#if defined(_WIN32)
// Defined before the RESULT lines, which name it when they expand; it chooses which published
// column applies.
constexpr bool targetIsWindows = true;
#else
constexpr bool targetIsWindows = false;
#endif

// Success codes are the same on both platforms; every failure code differs, and only this target's
// figure is checked.
RESULT(kResultOk, V3_OK, 0, 0);
RESULT(kResultTrue, V3_TRUE, 0, 0);
RESULT(kResultFalse, V3_FALSE, 1, 1);
RESULT(kNoInterface, V3_NO_INTERFACE, 0x80004002u, -1);
RESULT(kInvalidArgument, V3_INVALID_ARG, 0x80070057u, 2);
RESULT(kNotImplemented, V3_NOT_IMPLEMENTED, 0x80004001u, 3);
RESULT(kInternalError, V3_INTERNAL_ERR, 0x80004005u, 4);
RESULT(kNotInitialized, V3_NOT_INITIALIZED, 0x8000FFFFu, 5);
RESULT(kOutOfMemory, V3_NOMEM, 0x8007000Eu, 6);

// Constants: travesty's where it declares them, and the published values.
#define CONSTANT(ours, theirs, value)                        \
  static_assert(static_cast<int64_t>(ours) == (value) &&     \
                    static_cast<int64_t>(theirs) == (value), \
                #ours)

// Both sides are cast to int64_t, so enum constants and travesty's macros compare as plain
// integers whatever their types.
CONSTANT(kAudio, V3_AUDIO, 0);
CONSTANT(kEvent, V3_EVENT, 1);
CONSTANT(kInput, V3_INPUT, 0);
CONSTANT(kOutput, V3_OUTPUT, 1);
CONSTANT(kMain, V3_MAIN, 0);
CONSTANT(kAux, V3_AUX, 1);
CONSTANT(BusInfo::kDefaultActive, V3_DEFAULT_ACTIVE, 1);
CONSTANT(ParameterInfo::kCanAutomate, V3_PARAM_CAN_AUTOMATE, 1);
CONSTANT(ParameterInfo::kIsBypass, V3_PARAM_IS_BYPASS, 65536);
CONSTANT(kSample32, V3_SAMPLE_32, 0);
CONSTANT(kSample64, V3_SAMPLE_64, 1);
CONSTANT(ProcessContext::kPlaying, V3_PROCESS_CTX_PLAYING, 2);
CONSTANT(ProcessContext::kTempoValid, V3_PROCESS_CTX_TEMPO_VALID, 1024);
// 0x80000 is the 1 << 19 that the component tests use for mono.
CONSTANT(SpeakerArr::kMono, V3_SPEAKER_M, 0x80000);
CONSTANT(SpeakerArr::kStereo, V3_SPEAKER_L | V3_SPEAKER_R, 0x3);

// travesty names these only in comments; the published values.
static_assert(PFactoryInfo::kUnicode == 16);
// The largest int32 value.
static_assert(PClassInfo::kManyInstances == 0x7FFFFFFF);
static_assert(PFactoryInfo::kNameSize == 64 && PFactoryInfo::kURLSize == 256 &&
              PFactoryInfo::kEmailSize == 128);
static_assert(PClassInfo::kCategorySize == 32 && PClassInfo::kNameSize == 64);
static_assert(PClassInfo2::kSubCategoriesSize == 128 &&
              PClassInfo2::kVendorSize == 64 &&
              PClassInfo2::kVersionSize == 64);

// A string_view comparison is constexpr, so the platform type string is checked at compile time,
// both against travesty's macro and against the literal.
static_assert(std::string_view(kPlatformTypeHWND) ==
              V3_VIEW_PLATFORM_TYPE_HWND);
static_assert(std::string_view(kPlatformTypeHWND) == "HWND");

}  // namespace
