/*
 * Gives the host a factory for the plug-in linked into it, and prints the values that plug-in
 * publishes by reading its atomic members directly. createBuiltinFactory points tarvi::module at
 * the host executable's own handle before it constructs the factory. printFeatures takes a
 * component made by that factory and casts it back to Plugin to reach those members.
 */
#include "tools/host/builtin.h"

#include <windows.h>

#include "core/factory.h"
#include "core/module.h"
#include "core/plugin.h"
#include "tools/host/output.h"

namespace tarvi::host {

IPluginFactory* createBuiltinFactory() {
  // Linked into the host, the plug-in's module is the host program itself.
  tarvi::module = GetModuleHandleW(nullptr);
  return new Factory();
}

// Each field is read with its own load, so one printed line is not a single atomic snapshot of the
// plug-in.
void printFeatures(Vst::IComponent* builtinComponent, double seconds) {
  // The component view is the plug-in object's own address.
  const Plugin& p = *static_cast<const Plugin*>(builtinComponent);
  print(
      "t=%.3fs blocks=%llu level=%.4f rms=%.4f bass=%.4f mid=%.4f "
      "high=%.4f pulse=%.4f onsets=%.3f/%.3f/%.3f pan=%.3f width=%.3f "
      "centroid=%.4f flatness=%.4f flux=%.4f bpm=%.2f playing=%d "
      "position=%.3fs\n",
      seconds, static_cast<unsigned long long>(p.blockCount.load()),
      p.level.load(), p.blockRms.load(), p.bass.load(), p.mid.load(),
      p.high.load(), p.pulse.load(), p.onsets[0].load(), p.onsets[1].load(),
      p.onsets[2].load(), p.pan.load(), p.width.load(), p.centroid.load(),
      p.flatness.load(), p.flux.load(), p.bpm.load(),
      p.transportPlaying.load() ? 1 : 0, p.transportSeconds.load());
  print("  spectrum");
  for (const auto& band : p.spectrum) print(" %.3f", band.load());
  print("\n  detail");
  for (const auto& band : p.detail) print(" %.3f", band.load());
  print("\n  growth");
  for (const auto& value : p.growth) print(" %.4f", value.load());
  print(" phaseTime %.4f voices", p.phaseTime.load());
  for (const auto& value : p.voices) print(" %.4f", value.load());
  print(" soundDriven %d\n", p.soundDriven.load() ? 1 : 0);
}

}  // namespace tarvi::host
