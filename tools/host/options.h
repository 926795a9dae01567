// The host's command line.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/hostkit/audio.h"
#include "tools/hostkit/signal.h"
#include "vst3/processor.h"

namespace tarvi::host {

enum class Command { info, process, editor };

struct Options {
  bool help = false;
  std::string plugin;    // bundle folder or module file
  bool builtin = false;  // the plug-in linked into the host instead
  Command command = Command::info;

  std::string loadState;  // before the command
  std::string saveState;  // after the command
  std::vector<std::pair<Steinberg::Vst::ParamID, double>> params;

  // process
  std::string input;  // WAV file; empty: the test signal
  SignalSpec signal;
  bool signalGiven = false;                 // --signal was named
  std::optional<std::uint32_t> sampleRate;  // default: the input's rate
  Steinberg::int32 blockSize = 512;
  double tempo = 120;
  bool withContext = true;
  bool doublePrecision = false;
  std::string output;
  std::optional<SampleFormat> format;  // default: the input's
  double featureInterval = 0;          // seconds; 0: no feature printout

  // editor
  double closeAfter = 0;  // seconds; 0: until the window is closed
};

extern const char* const usage;

// Reads argv; on a mistake answers false with the reason in `error`.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

}  // namespace tarvi::host
