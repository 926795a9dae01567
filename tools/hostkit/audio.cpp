/*
 * Converts between SampleFormat values and their text names through one shared table, so parsing
 * and naming always agree.
 */
#include "tools/hostkit/audio.h"

#include <array>
#include <utility>

namespace tarvi::host {
namespace {

constexpr std::array<std::pair<SampleFormat, const char*>, 3> formatNames = {{
    {SampleFormat::pcm16, "pcm16"},
    {SampleFormat::pcm24, "pcm24"},
    {SampleFormat::float32, "float32"},
}};

}  // namespace

// The match is exact and case-sensitive, and any name not in the table gives nullopt.
std::optional<SampleFormat> parseSampleFormat(std::string_view name) {
  for (const auto& [format, text] : formatNames)
    if (name == text) return format;
  return std::nullopt;
}

const char* sampleFormatName(SampleFormat format) {
  for (const auto& [known, text] : formatNames)
    if (known == format) return text;
  // "?" is returned for a value that is not in the table.
  return "?";
}

}  // namespace tarvi::host
