// Audio as the project's host and tests hand it around: whole signals in
// memory, one vector of 32-bit samples per channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvi::host {

// The sample encodings of the WAV files the host reads and writes.
enum class SampleFormat { pcm16, pcm24, float32 };

std::optional<SampleFormat> parseSampleFormat(std::string_view name);
const char* sampleFormatName(SampleFormat format);

struct Audio {
  std::uint32_t sampleRate = 48000;
  SampleFormat format = SampleFormat::float32;  // as read, or to be written
  std::vector<std::vector<float>> channels;

  std::size_t frames() const {
    return channels.empty() ? 0 : channels.front().size();
  }
};

}  // namespace tarvi::host
