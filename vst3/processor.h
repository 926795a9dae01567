// IAudioProcessor with its process records, parameter-change queues and
// speaker arrangements.
#pragma once

#include "vst3/component.h"

namespace Steinberg {
namespace Vst {

using ParamID = uint32;
using ParamValue = double;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;

namespace SpeakerArr {
// Arrangements are 64-bit values: kEmpty has no bit set, kStereo sets the two lowest bits (0x3 = 1
// + 2) and kMono sets bit 19 alone, so kMono and kStereo share no bit.
constexpr SpeakerArrangement kEmpty = 0;
// 1 << 19 is computed as int, giving 524288, which fits before it is widened to the unsigned
// 64-bit type.
constexpr SpeakerArrangement kMono = 1 << 19;
constexpr SpeakerArrangement kStereo = 0x3;
}  // namespace SpeakerArr

// Stored as int32 in ProcessSetup and ProcessData; kSample32 goes with the float channel pointers
// of AudioBusBuffers and kSample64 with the double ones.
enum SymbolicSampleSizes { kSample32 = 0, kSample64 = 1 };
// Enumerators without a value count on from the one before, so kPrefetch is 1 and kOffline is 2.
enum ProcessModes { kRealtime = 0, kPrefetch, kOffline };

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};

struct AudioBusBuffers {
  int32 numChannels;
  uint64 silenceFlags;
  // Both pointer members share one storage slot, so only the one that matches the sample size in
  // use may be read.
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

struct Chord {
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};

struct FrameRate {
  uint32 framesPerSecond;
  uint32 flags;
};

struct ProcessContext {
  // Each enumerator is a single bit; bits 0, 4 to 7 and 16 are left unassigned.
  enum StatesAndFlags {
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kProjectTimeMusicValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15,
    kContTimeValid = 1 << 17,
    kChordValid = 1 << 18,
  };

  // Holds an OR of StatesAndFlags bits; for example, playing with a valid tempo is 2 | 1024 =
  // 1026.
  uint32 state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};

// Points are numbered 0 to getPointCount() - 1; getPoint writes the offset and value into its
// reference arguments, and addPoint reports the new point's position through index.
class IParamValueQueue : public FUnknown {
 public:
  virtual ParamID PLUGIN_API getParameterId() = 0;
  virtual int32 PLUGIN_API getPointCount() = 0;
  virtual tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset,
                                      ParamValue& value) = 0;
  virtual tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value,
                                      int32& index) = 0;
  static constexpr InterfaceId iid =
      makeInterfaceId(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

// Holds one value queue per parameter, read by position with getParameterData; addParameterData
// returns a queue for id and writes that queue's position to index.
class IParameterChanges : public FUnknown {
 public:
  virtual int32 PLUGIN_API getParameterCount() = 0;
  virtual IParamValueQueue* PLUGIN_API getParameterData(int32 index) = 0;
  virtual IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id,
                                                        int32& index) = 0;
  static constexpr InterfaceId iid =
      makeInterfaceId(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

// Only declared here, since ProcessData stores event lists by pointer and needs no full type.
class IEventList;

// inputs and outputs point to arrays of numInputs and numOutputs bus records.
struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown {
 public:
  // Takes two arrays, inputs with numIns entries and outputs with numOuts entries, one arrangement
  // per bus.
  virtual tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs,
                                                int32 numIns,
                                                SpeakerArrangement* outputs,
                                                int32 numOuts) = 0;
  virtual tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index,
                                               SpeakerArrangement& arr) = 0;
  // Takes a SymbolicSampleSizes value such as kSample64.
  virtual tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 PLUGIN_API getLatencySamples() = 0;
  virtual tresult PLUGIN_API setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult PLUGIN_API setProcessing(TBool state) = 0;
  virtual tresult PLUGIN_API process(ProcessData& data) = 0;
  virtual uint32 PLUGIN_API getTailSamples() = 0;
  static constexpr InterfaceId iid =
      makeInterfaceId(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

}  // namespace Vst
}  // namespace Steinberg
