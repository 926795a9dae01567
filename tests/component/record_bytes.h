// The expected bytes of a record that the plug-in fills, built by offset
// from the published layout rather than from our own declarations, and a
// comparison that names the first byte that differs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarvi::test {

template <std::size_t size>
struct RecordBytes {
  std::array<unsigned char, size> bytes{};

  void raw(std::size_t offset, const void* data, std::size_t count) {
    std::memcpy(bytes.data() + offset, data, count);
  }
  void text(std::size_t offset, std::string_view text) {
    raw(offset, text.data(), text.size());
  }
  // UTF-16 code units, little-endian as on both targets.
  void wide(std::size_t offset, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      bytes[offset + 2 * i] = static_cast<unsigned char>(text[i]);
      bytes[offset + 2 * i + 1] = 0;
    }
  }
  void int32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
  }
};

template <typename Record, std::size_t size>
::testing::AssertionResult sameBytes(const Record& record,
                                     const RecordBytes<size>& expected) {
  if (sizeof(Record) != size)
    return ::testing::AssertionFailure()
           << "record has " << sizeof(Record) << " bytes, expected " << size;
  const auto* actual = reinterpret_cast<const unsigned char*>(&record);
  for (std::size_t i = 0; i < size; ++i) {
    if (actual[i] != expected.bytes[i])
      return ::testing::AssertionFailure()
             << "byte " << i << " is " << int{actual[i]} << ", expected "
             << int{expected.bytes[i]};
  }
  return ::testing::AssertionSuccess();
}

// Fills a record with a pattern, so that untouched and unwritten bytes show.
template <typename Record>
void fillPattern(Record& record) {
  std::memset(static_cast<void*>(&record), 0xAB, sizeof(Record));
}

template <typename Record>
bool holdsPattern(const Record& record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  for (std::size_t i = 0; i < sizeof(Record); ++i)
    if (bytes[i] != 0xAB) return false;
  return true;
}

}  // namespace tarvi::test
