#include "core/c_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace tarvi {

namespace {

// The white space of the C locale.
constexpr std::string_view cSpace = " \t\n\v\f\r";

// Exponents this far from zero are far out of a double's range either way;
// larger ones are held here so that the arithmetic cannot overflow.
constexpr std::int64_t exponentCap = 1'000'000'000'000;

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) {
  return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// strtod takes "0x" as a hexadecimal prefix only when hexadecimal digits
// follow it, with or without a point before them; otherwise it reads the 0.
bool hexPrefix(std::string_view text) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
    return false;
  if (isHexDigit(text[2])) return true;
  return text[2] == '.' && text.size() > 3 && isHexDigit(text[3]);
}

// from_chars answers result_out_of_range, without a value, both for numbers
// beyond the largest double and for numbers that round to zero, where strtod
// gives HUGE_VAL or zero. Which one it was follows from the power of the base
// at the first nonzero digit, which lies far from zero in both cases. The
// number is one that from_chars has accepted, without sign or prefix.
bool beyondLargest(std::string_view number, bool hex) {
  std::int64_t digitsBeforePoint = 0;
  std::int64_t digitIndex = 0;
  std::int64_t firstNonzero = -1;
  bool afterPoint = false;
  std::size_t at = 0;
  for (; at < number.size(); ++at) {
    const char c = number[at];
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    if (!(hex ? isHexDigit(c) : isDecimalDigit(c))) break;
    if (firstNonzero < 0 && c != '0') firstNonzero = digitIndex;
    ++digitIndex;
    if (!afterPoint) ++digitsBeforePoint;
  }
  std::int64_t exponent = 0;
  if (at < number.size()) {
    ++at;  // the exponent's letter, then its digits
    const bool negative = number[at] == '-';
    if (number[at] == '-' || number[at] == '+') ++at;
    for (; at < number.size() && isDecimalDigit(number[at]); ++at)
      exponent = std::min(exponent * 10 + (number[at] - '0'), exponentCap);
    if (negative) exponent = -exponent;
  }
  const std::int64_t leadingPower = digitsBeforePoint - firstNonzero - 1;
  return (hex ? 4 * leadingPower : leadingPower) + exponent > 0;
}

}  // namespace

CNumber readCNumber(std::string_view text) {
  std::size_t at = text.find_first_not_of(cSpace);
  if (at == std::string_view::npos) return {};
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') {
    negative = text[at] == '-';
    ++at;
  }
  // strtod allows one sign; from_chars would take a minus of its own.
  if (at == text.size() || text[at] == '+' || text[at] == '-') return {};
  const bool hex = hexPrefix(text.substr(at));
  if (hex) at += 2;
  const char* first = text.data() + at;
  const char* last = text.data() + text.size();
  double magnitude = 0;
  const auto [end, error] = std::from_chars(
      first, last, magnitude,
      hex ? std::chars_format::hex : std::chars_format::general);
  if (error == std::errc::invalid_argument) return {};
  if (error == std::errc::result_out_of_range) {
    magnitude =
        beyondLargest(std::string_view(first, end - first), hex) ? HUGE_VAL : 0;
  }
  return {negative ? -magnitude : magnitude,
          static_cast<std::size_t>(end - text.data())};
}

}  // namespace tarvi
