/*
 * Generates test audio from a SignalSpec. generateSignal first sizes every channel to
 * round(seconds * sampleRate) zeroed frames, then hands the buffer to one generator chosen by
 * kind, which overwrites the samples. Tone, sweep and beat compute each sample from its time n /
 * sampleRate rather than from a running phase. Noise and beat draw from an mt19937 seeded with
 * spec.seed, so the same spec always yields the same samples. The kindNames table serves both
 * parseSignalKind and signalKindName.
 */
#include "tools/hostkit/signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>

namespace tarvi::host {
namespace {

constexpr double twoPi = 2 * std::numbers::pi;

constexpr std::array<std::pair<SignalKind, const char*>, 5> kindNames = {{
    {SignalKind::sine, "sine"},
    {SignalKind::sweep, "sweep"},
    {SignalKind::noise, "noise"},
    {SignalKind::beat, "beat"},
    {SignalKind::silence, "silence"},
}};

// Uniform in [-1, 1), from the engine's exactly specified output rather
// than a distribution whose results differ between standard libraries.
double uniform(std::mt19937& engine) {
  // engine() yields 0 to 2^32 - 1, and dividing by 2^31 maps that onto [0, 2) before the shift.
  // For example, 0 gives -1.0, 2^31 gives 0.0, and 2^32 - 1 gives just under 1.0.
  return static_cast<double>(engine()) / 2147483648.0 - 1.0;
}

void sine(const SignalSpec& spec, Audio& audio) {
  for (std::size_t n = 0; n < audio.frames(); ++n) {
    const double t = static_cast<double>(n) / spec.sampleRate;
    const auto value = static_cast<float>(spec.amplitude *
                                          std::sin(twoPi * spec.frequency * t));
    for (auto& channel : audio.channels) channel[n] = value;
  }
}

void sweep(const SignalSpec& spec, Audio& audio) {
  constexpr double startHz = 20.0;
  constexpr double endHz = 20000.0;
  // Capping at 0.45 of the rate keeps the sweep below Nyquist. At 44100 Hz the sweep stops at
  // 19845 Hz; at 48000 Hz the 20 kHz end applies, because 21600 is larger.
  const double stopHz = std::min(endHz, 0.45 * spec.sampleRate);
  const double rate = std::log(stopHz / startHz);
  // Guards the divisions below when seconds is 0 or negative; such a spec has no frames anyway.
  const double duration = std::max(spec.seconds, 1e-9);
  for (std::size_t n = 0; n < audio.frames(); ++n) {
    const double t = static_cast<double>(n) / spec.sampleRate;
    // The phase whose derivative climbs exponentially from start to stop.
    const double phase = twoPi * startHz * duration / rate *
                         (std::exp(t / duration * rate) - 1.0);
    const auto value = static_cast<float>(spec.amplitude * std::sin(phase));
    for (auto& channel : audio.channels) channel[n] = value;
  }
}

void noise(const SignalSpec& spec, Audio& audio) {
  std::mt19937 engine(spec.seed);
  // Channels draw in turn within each frame, so the channels differ from one another. Swapping the
  // two loops would change every sample produced for a given seed.
  for (std::size_t n = 0; n < audio.frames(); ++n)
    for (auto& channel : audio.channels)
      channel[n] = static_cast<float>(spec.amplitude * uniform(engine));
}

void beat(const SignalSpec& spec, Audio& audio) {
  constexpr double kickDecay = 0.12;  // seconds
  constexpr double kickStartHz = 120.0;
  constexpr double kickEndHz = 50.0;
  constexpr double kickSweep = 0.03;  // seconds for the pitch to fall
  constexpr double hatDecay = 0.015;  // seconds
  constexpr double hatLevel = 0.35;
  // 120 BPM gives 0.5 s per beat. The floor keeps a zero or negative tempo from dividing by zero.
  const double beatSeconds = 60.0 / std::max(spec.tempo, 1e-6);
  std::mt19937 engine(spec.seed);
  for (std::size_t n = 0; n < audio.frames(); ++n) {
    const double t = static_cast<double>(n) / spec.sampleRate;
    const double sinceBeat = std::fmod(t, beatSeconds);
    // Shifting by half a beat puts the hat midway between kicks; at 120 BPM it starts at 0.25 s,
    // 0.75 s and so on.
    const double sinceHat = std::fmod(t + beatSeconds / 2, beatSeconds);
    // Kick: a sine whose pitch falls from start to end, integrated phase.
    const double fall = kickSweep * (1 - std::exp(-sinceBeat / kickSweep));
    const double phase =
        twoPi * (kickEndHz * sinceBeat + (kickStartHz - kickEndHz) * fall);
    const double kick = std::exp(-sinceBeat / kickDecay) * std::sin(phase);
    // A noise value is drawn on every frame, even when the hat has decayed to nearly nothing, so
    // the random sequence stays tied to the frame index.
    const double hat =
        hatLevel * std::exp(-sinceHat / hatDecay) * uniform(engine);
    const auto value =
        static_cast<float>(spec.amplitude * std::clamp(kick + hat, -1.0, 1.0));
    for (auto& channel : audio.channels) channel[n] = value;
  }
}

}  // namespace

std::optional<SignalKind> parseSignalKind(std::string_view name) {
  for (const auto& [kind, text] : kindNames)
    if (name == text) return kind;
  return std::nullopt;
}

const char* signalKindName(SignalKind kind) {
  for (const auto& [known, text] : kindNames)
    if (known == kind) return text;
  return "?";
}

Audio generateSignal(const SignalSpec& spec) {
  Audio audio;
  audio.sampleRate = spec.sampleRate;
  audio.format = SampleFormat::float32;
  // Negative seconds give zero frames; 2 s at 48000 Hz gives 96000 frames.
  const auto frames = static_cast<std::size_t>(
      std::llround(std::max(spec.seconds, 0.0) * spec.sampleRate));
  audio.channels.assign(static_cast<std::size_t>(std::max(spec.channels, 0)),
                        std::vector<float>(frames, 0.0f));
  switch (spec.kind) {
    case SignalKind::sine:
      sine(spec, audio);
      break;
    case SignalKind::sweep:
      sweep(spec, audio);
      break;
    case SignalKind::noise:
      noise(spec, audio);
      break;
    case SignalKind::beat:
      beat(spec, audio);
      break;
    // Silence keeps the zeros written by assign above.
    case SignalKind::silence:
      break;
  }
  return audio;
}

}  // namespace tarvi::host
