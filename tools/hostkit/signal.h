// Test signals for feeding a plug-in without a WAV file: a tone, a sweep,
// noise, a drum-like beat and silence, generated deterministically.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/hostkit/audio.h"

namespace tarvi::host {

enum class SignalKind {
  sine,     // a steady tone at `frequency`
  sweep,    // an exponential sweep from 20 Hz up to 20 kHz (below Nyquist)
  noise,    // white noise, each channel its own
  beat,     // a kick on every beat and a hat between, at `tempo`
  silence,  // zeros
};

std::optional<SignalKind> parseSignalKind(std::string_view name);
const char* signalKindName(SignalKind kind);

struct SignalSpec {
  SignalKind kind = SignalKind::sine;
  double seconds = 2.0;
  std::uint32_t sampleRate = 48000;
  int channels = 2;
  double frequency = 440.0;  // sine only
  double amplitude = 0.5;    // peak
  double tempo = 120.0;      // beat only, in beats per minute
  std::uint32_t seed = 1;    // noise and beat
};

// round(seconds * sampleRate) frames of 32-bit float samples.
Audio generateSignal(const SignalSpec& spec);

}  // namespace tarvi::host
