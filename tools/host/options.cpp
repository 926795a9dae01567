/*
 * Holds the help text and turns argv into an Options value. parseOptions walks the arguments once,
 * taking and checking a value for each option that needs one, and collects everything that does
 * not start with '-' as positional. It then reads the plug-in and the optional command from that
 * list and applies the checks that span options. The first problem stops parsing with a message in
 * error.
 */
#include "tools/host/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tarvi::host {

// Printed verbatim by main for -h or --help.
const char* const usage = R"(Usage: tarvi-host PLUGIN [COMMAND] [OPTIONS]
       tarvi-host --builtin [COMMAND] [OPTIONS]

Loads a VST 3 plug-in for 64-bit Windows and drives it through its VST 3
interfaces, the way a host does.

PLUGIN
  NAME.vst3 folder     a bundle: loads NAME.vst3/Contents/x86_64-win/NAME.vst3
  FILE                 a module file (the DLL) itself
  --builtin            the plug-in compiled into this program instead of a
                       DLL; only this one can show its published features

COMMAND
  info                 (default) the factory, the class information in all
                       three forms, the buses, the parameters with the texts
                       of their default and current values, the editor view
  process              run audio through the plug-in, compare the output with
                       the input, optionally write it and print the features
  editor               open the editor in a window of its own until the
                       window is closed

Options for every command
  --param ID=VALUE     set parameter ID to the normalized VALUE (0 to 1)
                       before the command; the process command also sends it
                       in the first block's parameter changes; may repeat
  --load-state FILE    restore the plug-in's state from FILE before the
                       command (IComponent::setState, then
                       IEditController::setComponentState), then print the
                       parameters again
  --save-state FILE    write the plug-in's state (getState) into FILE after
                       the command
  -h, --help           this text

Options for process
  --input FILE         a WAV file: PCM 16 or 24 bits or float 32 bits,
                       mono or stereo
  --signal KIND        a test signal instead: sine, sweep, noise, beat or
                       silence (default sine)
  --duration SECONDS   length of the test signal (default 2)
  --frequency HZ       pitch of the sine (default 440)
  --amplitude PEAK     peak level of the test signal (default 0.5)
  --channels 1|2       channels of the test signal (default 2)
  --sample-rate HZ     the sample rate given to the plug-in (default: the
                       file's own, or 48000 for a test signal)
  --block SAMPLES      samples per process call (default 512)
  --tempo BPM          tempo in the process context, and of the beat signal
                       (default 120)
  --no-context         process without a process context
  --double             64-bit samples instead of 32-bit
  --output FILE        write the processed audio as a WAV file
  --format FORMAT      pcm16, pcm24 or float32 for --output (default: the
                       input's format; float32 for a test signal)
  --features SECONDS   print the published audio features and the growth
                       block every SECONDS of audio (needs --builtin)

Options for editor
  --close-after SECONDS  close the window by itself after SECONDS
  --input FILE, --signal KIND
                       play this audio through the plug-in while the window
                       is open: repeated, paced to real time, on an audio
                       thread of its own (the process options apply)

Examples
  tarvi-host "build/windows/Tarvi Spindrel.vst3"
  tarvi-host "Tarvi Spindrel.vst3" process --input in.wav --output out.wav
  tarvi-host --builtin process --signal beat --duration 4 --features 0.5
  tarvi-host "Tarvi Spindrel.vst3" process --signal noise --save-state s.bin
  tarvi-host "Tarvi Spindrel.vst3" info --load-state s.bin
  tarvi-host "Tarvi Spindrel.vst3" editor --close-after 10
  tarvi-host "Tarvi Spindrel.vst3" editor --signal beat --tempo 96
)";

namespace {

// strtod needs a null-terminated string, so the view is copied first. The whole text must be
// consumed and the value finite, so '0.5' passes while '0.5x', '' and 'inf' fail.
bool number(std::string_view text, double& value) {
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  return !copy.empty() && end == copy.c_str() + copy.size() &&
         std::isfinite(value);
}

// from_chars takes no leading '+' or spaces, takes no '-' for unsigned types, fails on overflow of
// the target type, and must use the whole text; e.g. '7' passes, while '7a' fails, and so does
// '4294967296' for a 32-bit unsigned type.
template <typename Integer>
bool integer(std::string_view text, Integer& value) {
  const auto [end, problem] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return problem == std::errc{} && end == text.data() + text.size();
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
  std::vector<std::string_view> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The value after an option, or a complaint when there is none.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    // Takes the value, then demands a finite number above 0; the message names the option and the
    // rejected text.
    auto positiveNumber = [&](double& out) {
      std::string_view text;
      if (!value(text)) return false;
      if (!number(text, out) || out <= 0) {
        error = std::string(arg) + " needs a number above 0, not '" +
                std::string(text) + "'";
        return false;
      }
      return true;
    };
    std::string_view text;
    // Help returns at once, so later arguments, and even a missing plug-in, are not checked.
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      return true;
    } else if (arg == "--builtin") {
      options.builtin = true;
    } else if (arg == "--load-state") {
      if (!value(text)) return false;
      options.loadState = text;
    } else if (arg == "--save-state") {
      if (!value(text)) return false;
      options.saveState = text;
    } else if (arg == "--param") {
      if (!value(text)) return false;
      // Splits at the first '='; e.g. '3=0.25' gives id 3 and value 0.25, while '3=' fails because
      // an empty value does not parse.
      const auto equals = text.find('=');
      Steinberg::Vst::ParamID id = 0;
      double normalized = 0;
      if (equals == std::string_view::npos ||
          !integer(text.substr(0, equals), id) ||
          !number(text.substr(equals + 1), normalized)) {
        error = "--param needs ID=VALUE, not '" + std::string(text) + "'";
        return false;
      }
      // Repeats accumulate in order; the same id given twice appears twice.
      options.params.emplace_back(id, normalized);
    } else if (arg == "--input") {
      if (!value(text)) return false;
      options.input = text;
    } else if (arg == "--signal") {
      if (!value(text)) return false;
      const auto kind = parseSignalKind(text);
      if (!kind) {
        error = "unknown signal '" + std::string(text) +
                "' (sine, sweep, noise, beat or silence)";
        return false;
      }
      options.signal.kind = *kind;
      // signalGiven records that --signal was given at all, which runEditor uses to start playback
      // even without --input.
      options.signalGiven = true;
    } else if (arg == "--duration") {
      if (!positiveNumber(options.signal.seconds)) return false;
    } else if (arg == "--frequency") {
      if (!positiveNumber(options.signal.frequency)) return false;
    } else if (arg == "--amplitude") {
      if (!positiveNumber(options.signal.amplitude)) return false;
    } else if (arg == "--channels") {
      if (!value(text)) return false;
      // Only 1 or 2 pass; '3' parses as a number but fails the range check with the same message
      // as 'x'.
      if (!integer(text, options.signal.channels) ||
          (options.signal.channels != 1 && options.signal.channels != 2)) {
        error = "--channels takes 1 or 2";
        return false;
      }
    } else if (arg == "--sample-rate") {
      if (!value(text)) return false;
      std::uint32_t rate = 0;
      if (!integer(text, rate) || rate == 0) {
        error = "--sample-rate needs a whole number of hertz above 0";
        return false;
      }
      // Stored in options.sampleRate, which can be empty, so a missing --sample-rate stays visible
      // to later code; it reaches the signal settings only after the loop.
      options.sampleRate = rate;
    } else if (arg == "--block") {
      if (!value(text)) return false;
      // Zero and anything below it are rejected as well as text that does not parse.
      if (!integer(text, options.blockSize) || options.blockSize <= 0) {
        error = "--block needs a whole number of samples above 0";
        return false;
      }
    } else if (arg == "--tempo") {
      if (!positiveNumber(options.tempo)) return false;
      // The one tempo drives both the process context and the beat test signal.
      options.signal.tempo = options.tempo;
    } else if (arg == "--no-context") {
      options.withContext = false;
    } else if (arg == "--double") {
      options.doublePrecision = true;
    } else if (arg == "--output") {
      if (!value(text)) return false;
      options.output = text;
    } else if (arg == "--format") {
      if (!value(text)) return false;
      // An unknown name leaves format empty, which the next line tests.
      options.format = parseSampleFormat(text);
      if (!options.format) {
        error = "unknown format '" + std::string(text) +
                "' (pcm16, pcm24 or float32)";
        return false;
      }
    } else if (arg == "--features") {
      if (!positiveNumber(options.featureInterval)) return false;
    } else if (arg == "--close-after") {
      if (!positiveNumber(options.closeAfter)) return false;
    } else if (arg.starts_with("-") && arg.size() > 1) {
      error = "unknown option " + std::string(arg);
      return false;
    } else {
      positional.push_back(arg);
    }
  }

  // Positional order is the plug-in first unless --builtin is given, then at most one command;
  // with --builtin the first positional is the command.
  std::size_t next = 0;
  if (!options.builtin) {
    if (positional.empty()) {
      error = "no plug-in given (a .vst3 bundle or module, or --builtin)";
      return false;
    }
    options.plugin = positional[next++];
  }
  // With no command, options.command keeps the value Options starts with.
  if (next < positional.size()) {
    const std::string_view command = positional[next++];
    if (command == "info") {
      options.command = Command::info;
    } else if (command == "process") {
      options.command = Command::process;
    } else if (command == "editor") {
      options.command = Command::editor;
    } else {
      error = "unknown command '" + std::string(command) +
              "' (info, process or editor)";
      return false;
    }
  }
  // Any argument left over, such as a third positional or a second with --builtin, is an error.
  if (next < positional.size()) {
    error = "unexpected argument '" + std::string(positional[next]) + "'";
    return false;
  }
  // Checked after the loop, so --features and --builtin may come in either order.
  if (options.featureInterval > 0 && !options.builtin) {
    error =
        "--features needs --builtin: a module loaded from a DLL shows only "
        "what its VST 3 interfaces give";
    return false;
  }
  // Copied after the loop; without --sample-rate the signal keeps the rate that Options gives it.
  if (options.sampleRate) options.signal.sampleRate = *options.sampleRate;
  return true;
}

}  // namespace tarvi::host
