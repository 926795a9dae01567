/*
 * Builds byte streams field by field and reads fields back. Each StateBytes call appends to the
 * public bytes vector in call order and returns *this, so fields chain. The free functions f64At
 * and u32At decode a field at a given byte offset. Shifts fix the byte order as little-endian
 * whatever the machine's order is.
 */
#include "tools/hostkit/state_bytes.h"

#include <bit>

namespace tarvi::host {

namespace {

void appendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value,
                        int width) {
  // Low byte first: 0x01020304 with width 4 appends 04 03 02 01.
  for (int i = 0; i < width; ++i)
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t littleEndianAt(const std::vector<std::uint8_t>& bytes,
                             std::size_t offset, int width) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i)
    value |= static_cast<std::uint64_t>(bytes.at(offset + i)) << (8 * i);
  return value;
}

}  // namespace

StateBytes& StateBytes::magic(int version, std::uint8_t eighth) {
  text("TVSPI0");
  // A single digit for versions 0 to 9; version 1 appends '1', so magic writes 8 bytes in all.
  bytes.push_back(static_cast<std::uint8_t>('0' + version));
  bytes.push_back(eighth);
  return *this;
}

StateBytes& StateBytes::f64(double value) {
  // bit_cast keeps the exact IEEE bit pattern, so f64At returns the identical double.
  appendLittleEndian(bytes, std::bit_cast<std::uint64_t>(value), 8);
  return *this;
}

StateBytes& StateBytes::f64s(std::span<const double> values) {
  for (double value : values) f64(value);
  return *this;
}

StateBytes& StateBytes::u32(std::uint32_t value) {
  appendLittleEndian(bytes, value, 4);
  return *this;
}

StateBytes& StateBytes::text(std::string_view chars) {
  bytes.insert(bytes.end(), chars.begin(), chars.end());
  return *this;
}

double f64At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return std::bit_cast<double>(littleEndianAt(bytes, offset, 8));
}

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes,
                    std::size_t offset) {
  return static_cast<std::uint32_t>(littleEndianAt(bytes, offset, 4));
}

}  // namespace tarvi::host
