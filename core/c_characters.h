// The characters of the C locale, as the C library's number readers see them
// there whatever locale the process has set: its white space, its digits and
// its letters, compared without regard to case.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvi::c_characters {

inline constexpr std::string_view space = " \t\n\v\f\r";

constexpr bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

constexpr char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of a digit or letter in base 36; -1 for any other character.
constexpr int digitValue(char c) {
  if (isDecimalDigit(c)) return c - '0';
  const char l = lower(c);
  return l >= 'a' && l <= 'z' ? l - 'a' + 10 : -1;
}

constexpr bool isHexDigit(char c) {
  const int value = digitValue(c);
  return value >= 0 && value < 16;
}

// The text at `at` (at most its size) begins with `word`, which is written
// in lower case, in any letter case.
constexpr bool startsWithWord(std::string_view text, std::size_t at,
                              std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lower(text[at + i]) != word[i]) return false;
  return true;
}

}  // namespace tarvi::c_characters
