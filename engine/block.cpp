// The block routine: pass-through copy, history and spectrum trigger, band
// split, and the per-block features, growth step and block count.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/plugin.h"

namespace tarvi {
namespace {

// The processing thread must never wait on what it publishes.
static_assert(std::atomic<float>::is_always_lock_free);
static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<uint32>::is_always_lock_free);
static_assert(std::atomic<uint64>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr double sampleLimit = 8;
constexpr int32 hop = 512;
constexpr double stereoFloor = 1e-12;
constexpr double attackTime = 0.012;  // seconds
constexpr double releaseTime = 0.22;  // seconds
constexpr double envelopeFloor = 1e-14;
constexpr double onsetOffset = 0.045;
constexpr double onsetDecay = 0.14;  // seconds
constexpr float pulseGain = 28;
constexpr double pulseDecay = 0.12;  // seconds
constexpr uint64 allSilent = ~uint64{0};
constexpr int32 flagBits = 63;  // output flags keep at most this many bits

template <typename Sample>
Sample** channelBuffers(const AudioBusBuffers& bus) {
  if constexpr (std::is_same_v<Sample, Sample32>)
    return bus.channelBuffers32;
  else
    return bus.channelBuffers64;
}

bool silent(uint64 flags, int32 channel) {
  return channel < 64 && ((flags >> channel) & 1) != 0;
}

double sanitise(double x) {
  return std::isfinite(x) ? std::clamp(x, -sampleLimit, sampleLimit) : 0.0;
}

}  // namespace

template <typename Sample>
void Plugin::audio(ProcessData& data) {
  const int32 numSamples = data.numSamples;

  // 1. Input bus.
  int32 nIn = 0;
  uint64 inFlags = allSilent;
  Sample** inBuf = nullptr;
  if (data.numInputs > 0 && data.inputs != nullptr) {
    nIn = data.inputs[0].numChannels;
    inFlags = data.inputs[0].silenceFlags;
    inBuf = channelBuffers<Sample>(data.inputs[0]);
  }

  // 2. Pass-through, raw, for every block.
  if (data.numOutputs > 0 && data.outputs != nullptr) {
    AudioBusBuffers& out = data.outputs[0];
    const int32 nOut = out.numChannels;
    Sample** outBuf = channelBuffers<Sample>(out);
    if (outBuf != nullptr && nOut > 0) {
      for (int32 c = 0; c < nOut; ++c) {
        Sample* target = outBuf[c];
        if (target == nullptr) continue;
        const Sample* source =
            inBuf != nullptr && c < nIn && !silent(inFlags, c) ? inBuf[c]
                                                               : nullptr;
        if (source != nullptr) {
          if (source != target)
            std::memmove(target, source, sizeof(Sample) * numSamples);
        } else {
          std::fill_n(target, numSamples, Sample{0});
        }
      }
    }
    const int32 kept = std::min(nOut, flagBits);
    out.silenceFlags = kept > 0 ? inFlags & ((uint64{1} << kept) - 1) : 0;
  }

  // 3. An empty block ends here.
  if (numSamples == 0) return;

  // 4. Per sample. A missing, mono or silent right channel repeats the left.
  const Sample* left =
      inBuf != nullptr && nIn >= 1 && !silent(inFlags, 0) ? inBuf[0] : nullptr;
  const Sample* right =
      inBuf != nullptr && nIn >= 2 && !silent(inFlags, 1) ? inBuf[1] : nullptr;
  double Eb = 0, Em = 0, Eh = 0, Ef = 0, side = 0, total = 0, diff = 0;
  for (int32 t = 0; t < numSamples; ++t) {
    // 4.1 and 4.2: read and sanitise.
    const double xL = sanitise(left != nullptr ? double(left[t]) : 0.0);
    const double xR = right != nullptr ? sanitise(double(right[t])) : xL;

    // 4.3 History, and the spectrum analysis once every hop of a full ring.
    history[0][historyWrite] = xL;
    history[1][historyWrite] = xR;
    historyWrite = (historyWrite + 1) % historySize;
    historyFill = std::min(historyFill, historySize - 1) + 1;
    const int32 h = hopCounter;
    hopCounter = h + 1;
    if (h >= hop - 1 && historyFill == historySize) {
      hopCounter = 0;
      analyzeSpectrum();
    }

    // 4.4 Band split, and 4.5 the sums.
    const double x[2] = {xL, xR};
    double b[2], m[2], hi[2];
    for (int c = 0; c < 2; ++c) {
      lowSplit[c] = lowSplitCoef * (x[c] - lowSplit[c]) + lowSplit[c];
      highSplit[c] = highSplitCoef * (x[c] - highSplit[c]) + highSplit[c];
      b[c] = lowSplit[c];
      m[c] = highSplit[c] - lowSplit[c];
      hi[c] = x[c] - highSplit[c];
    }
    Eb += 0.5 * (b[0] * b[0] + b[1] * b[1]);
    Em += 0.5 * (m[0] * m[0] + m[1] * m[1]);
    Eh += 0.5 * (hi[0] * hi[0] + hi[1] * hi[1]);
    Ef += 0.5 * (xL * xL + xR * xR);
    side += 0.5 * ((xL - xR) * (xL - xR));
    total += xL * xL + xR * xR;
    diff += xR * xR - xL * xL;
  }

  // 5. Per block, in the order of publication.
  const double N = numSamples;
  blockRms.exchange(static_cast<float>(std::sqrt(Ef / N)));
  // Width and pan, where the block carries any energy.
  if (total > stereoFloor) {
    width.exchange(static_cast<float>(std::clamp(side / total, 0.0, 1.0)));
    pan.exchange(static_cast<float>(std::clamp(diff / total, -1.0, 1.0)));
  } else {
    width.exchange(0);
    pan.exchange(0);
  }
  // The full-band envelope before this block, for the pulse.
  const double prevLevel = envelope[3];
  // Onsets of the three bands, then every envelope.
  const double attack = std::exp(-N / (attackTime * sampleRate));
  const double release = std::exp(-N / (releaseTime * sampleRate));
  const double onsetFall = std::exp(-N / (sampleRate * onsetDecay));
  auto follow = [&](int j, double r) {
    const double e = envelope[j];
    const double next = (e - r) * (r > e ? attack : release) + r;
    envelope[j] = next < envelopeFloor ? 0 : next;
  };
  const double E[3] = {Eb, Em, Eh};
  for (int j = 0; j < 3; ++j) {
    const double r = std::sqrt(E[j] / N);
    const double e = envelope[j];
    const double o = std::clamp((r - e) / (e + onsetOffset), 0.0, 1.0);
    const double d = double(onsets[j].load()) * onsetFall;
    onsets[j].exchange(static_cast<float>(std::max(o, d)));
    follow(j, r);
  }
  follow(3, std::sqrt(Ef / N));
  bass.exchange(static_cast<float>(envelope[0]));
  mid.exchange(static_cast<float>(envelope[1]));
  high.exchange(static_cast<float>(envelope[2]));
  level.exchange(static_cast<float>(envelope[3]));
  // Pulse, in floats.
  const float rise = static_cast<float>(std::max(envelope[3] - prevLevel, 0.0));
  const float k = static_cast<float>(std::exp(-N / (sampleRate * pulseDecay)));
  pulse.exchange(std::max(std::min(pulseGain * rise, 1.0f), k * pulse.load()));
  // The growth step, then the count, last.
  evolveSound(N / sampleRate);
  blockCount.fetch_add(1);
}

template void Plugin::audio<Sample32>(ProcessData& data);
template void Plugin::audio<Sample64>(ProcessData& data);

}  // namespace tarvi
