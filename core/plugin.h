// tarvi::Plugin, the single component object: VST 3 component, audio
// processor and edit controller in one. Core owns its construction,
// interfaces, parameters and state; the engine its processing; the editor
// reads what it publishes and calls its editor operations.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "core/parameters.h"
#include "vst3/controller.h"
#include "vst3/processor.h"
#include "vst3/view.h"

namespace tarvi {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The largest scene text the plug-in keeps, saves and restores.
constexpr std::size_t sceneLimit = 32 * 1024 * 1024;

constexpr int historySize = 2048;
constexpr int binCount = historySize / 2;
constexpr int spectrumBands = 8;
constexpr int detailBands = 24;

class Plugin final : public IComponent,
                     public IAudioProcessor,
                     public IEditController {
 public:
  Plugin();
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // FUnknown, answered alike through all three views.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // IPluginBase, shared by the component and controller views.
  tresult PLUGIN_API initialize(FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // IComponent
  tresult PLUGIN_API getControllerClassId(TUID classId) override;
  tresult PLUGIN_API setIoMode(IoMode mode) override;
  int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override;
  tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index,
                                BusInfo& bus) override;
  tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo,
                                    RoutingInfo& outInfo) override;
  tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index,
                                 TBool state) override;
  tresult PLUGIN_API setActive(TBool state) override;
  tresult PLUGIN_API setState(IBStream* stream) override;
  tresult PLUGIN_API getState(IBStream* stream) override;

  // IAudioProcessor
  tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs,
                                        int32 numIns,
                                        SpeakerArrangement* outputs,
                                        int32 numOuts) override;
  tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index,
                                       SpeakerArrangement& arr) override;
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
  uint32 PLUGIN_API getLatencySamples() override;
  tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override;
  tresult PLUGIN_API setProcessing(TBool state) override;
  tresult PLUGIN_API process(ProcessData& data) override;
  uint32 PLUGIN_API getTailSamples() override;

  // IEditController
  tresult PLUGIN_API setComponentState(IBStream* stream) override;
  int32 PLUGIN_API getParameterCount() override;
  tresult PLUGIN_API getParameterInfo(int32 paramIndex,
                                      ParameterInfo& info) override;
  tresult PLUGIN_API getParamStringByValue(ParamID id,
                                           ParamValue valueNormalized,
                                           String128 string) override;
  tresult PLUGIN_API getParamValueByString(
      ParamID id, TChar* string, ParamValue& valueNormalized) override;
  ParamValue PLUGIN_API
  normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID id,
                                               ParamValue plainValue) override;
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
  tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override;
  IPlugView* PLUGIN_API createView(FIDString name) override;

  // Editor operations: the page's edits and scene reach the host here.
  void beginGesture(ParamID id);
  void endGesture(ParamID id);
  void edit(ParamID id, double value);
  void storeScene(std::string text);

  // Store: clamp, quantize when stepped, one atomic exchange. Expects a valid
  // ID; callers decide first what a non-finite value means to them.
  void store(ParamID id, double value);

  // Engine routines run by process on the processing thread.
  template <typename Sample>
  void audio(ProcessData& data);
  void analyzeSpectrum();
  void evolveSound(double dt);

  // --- fields, in object order -------------------------------------------
  std::atomic<int32> refCount{1};

  // Working state of the analysis: plain values, processing thread only,
  // prepared by setupProcessing and cleared by setProcessing.
  double sampleRate = 48000.0;
  double lowSplit[2] = {};
  double highSplit[2] = {};
  double lowSplitCoef = 0;
  double highSplitCoef = 0;
  double envelope[4] = {};
  double history[2][historySize] = {};
  double hannWindow[historySize] = {};
  double fftRe[historySize] = {};
  double fftIm[historySize] = {};
  double binPower[binCount] = {};
  double previousSpectrum[spectrumBands] = {};
  double twiddleCos[binCount] = {};
  double twiddleSin[binCount] = {};
  int32 bitReverse[historySize] = {};
  int32 historyWrite = 0;
  int32 historyFill = 0;
  int32 hopCounter = 0;

  // VST 3 boundary, user-interface thread only.
  int32 channelCount = 2;
  bool initialized = false;
  IComponentHandler* componentHandler = nullptr;
  bool gestureOpen[parameterCount] = {};

  // Published audio features and host values, each an individual atomic.
  std::atomic<float> bass{0}, mid{0}, high{0}, level{0};
  std::atomic<float> blockRms{0};
  std::atomic<float> pulse{0};
  std::atomic<float> bpm{120.0f};
  std::array<std::atomic<float>, spectrumBands> spectrum{};
  std::array<std::atomic<float>, detailBands> detail{};
  std::array<std::atomic<float>, 3> onsets{};
  std::atomic<float> pan{0};
  std::atomic<float> centroid{0}, flatness{0}, flux{0};
  std::atomic<float> width{0};
  std::atomic<uint64> blockCount{0};
  std::atomic<bool> transportPlaying{false};
  std::atomic<double> transportSeconds{0};

  // The growth block, saved with the project.
  std::array<std::atomic<double>, 4> growth{};
  std::atomic<double> phaseTime{0};
  std::array<std::atomic<double>, 8> voices{};
  std::atomic<bool> soundDriven{false};

  // The hand-shake that keeps a block's growth results from landing over a
  // restore; not saved. A restore makes growthRestores odd, waits while
  // growthWriteBack is set, commits the growth block and makes the count
  // even again. A block computes its step only from an even count, then
  // sets growthWriteBack and writes back only if the count is unchanged.
  // All sequentially consistent: if that second look saw the old count, the
  // flag was set before the restore's increment, so the restore waits until
  // the write-back is done; if it saw a new count, the block writes nothing.
  // Only the restore ever waits, and only for one write-back's stores.
  std::atomic<uint32> growthRestores{0};
  std::atomic<bool> growthWriteBack{false};

  std::array<std::atomic<double>, parameterCount> params;
  std::string scene;
  std::atomic<uint32> sceneRevision{0};
};

// The editor view for a plug-in: a new view with one reference, which itself
// holds a reference on the plug-in. Null where no editor can be made.
IPlugView* createEditor(Plugin* plugin);

// Drops one reference on the plug-in and destroys it at zero, exactly as its
// own release does.
uint32 releasePlugin(Plugin* plugin);

// Called when the host has let go of a plug-in or a factory: the host still
// holds the module then, so what the editors keep of it may go (editor/).
void hostReleasedObject();

}  // namespace tarvi
