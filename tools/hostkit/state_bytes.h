// Builds and reads state-stream bytes field by field, little-endian, so that
// tests can hand a plug-in the streams of older versions or damaged projects
// and look into the streams it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tarvi::host {

class StateBytes {
 public:
  // "TVSPI0" and the version digit, then the given eighth byte.
  StateBytes& magic(int version, std::uint8_t eighth = 0);
  StateBytes& f64(double value);
  StateBytes& f64s(std::span<const double> values);
  StateBytes& u32(std::uint32_t value);
  StateBytes& text(std::string_view bytes);

  std::vector<std::uint8_t> bytes;
};

double f64At(const std::vector<std::uint8_t>& bytes, std::size_t offset);
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset);

}  // namespace tarvi::host
