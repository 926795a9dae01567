// Numbers for the messages to the page, written exactly as the C library's
// printf conversions "%.<p>f" and "%.<p>g" write them in the C locale, with
// "." as the decimal separator whatever locale the process has set.
#pragma once

#include <charconv>
#include <cstddef>

namespace tarvi {

// One printf conversion: fixed is "%.<precision>f", general is
// "%.<precision>g". The precision is at most 17.
struct Conversion {
  std::chars_format notation;
  int precision;
};

inline constexpr Conversion fixed3{std::chars_format::fixed, 3};
inline constexpr Conversion fixed5{std::chars_format::fixed, 5};
inline constexpr Conversion fixed6{std::chars_format::fixed, 6};
inline constexpr Conversion fixed7{std::chars_format::fixed, 7};
inline constexpr Conversion fixed8{std::chars_format::fixed, 8};
inline constexpr Conversion general12{std::chars_format::general, 12};

// Room for the longest text: a sign, the 309 integer digits of the largest
// double, the point and 17 decimals.
inline constexpr std::size_t numberTextLimit = 328;

struct NumberText {
  char text[numberTextLimit];
  std::size_t length;
};

// Never fails and never allocates. Infinities are written "inf" and "-inf",
// a NaN "nan", or "-nan" when its sign bit is set.
NumberText formatNumber(double value, Conversion conversion) noexcept;

// Appends the text to an 8-bit or UTF-16 string; the characters are ASCII.
template <typename String>
void appendNumber(String& out, double value, Conversion conversion) {
  const NumberText number = formatNumber(value, conversion);
  out.append(number.text, number.text + number.length);
}

}  // namespace tarvi
