#include "core/c_number.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <system_error>

#include "core/c_characters.h"

namespace tarvi {

namespace {

using namespace c_characters;

// Exponents this far from zero are far out of a double's range whatever the
// digits say; larger ones are held here, and digit counts below a tenth of
// it, so that the arithmetic on exponents cannot overflow.
constexpr std::int64_t exponentCap = 1'000'000'000'000'000;
constexpr std::int64_t countCap = exponentCap / 10;

constexpr std::uint64_t signBit = 0x8000'0000'0000'0000u;
constexpr std::uint64_t quietNan = 0x7FF8'0000'0000'0000u;
constexpr std::uint64_t nanPayload = 0x0007'FFFF'FFFF'FFFFu;  // low 51 bits

double withSign(double magnitude, bool negative) {
  return negative ? -magnitude : magnitude;
}

double infinity(bool negative) {
  return withSign(std::numeric_limits<double>::infinity(), negative);
}

// glibc's strtod makes the n-char-sequence of "nan(...)" the NaN's payload
// when strtoull with base 0 reads all of it: it goes into the low 51 bits
// of the mantissa, beside the quiet bit. An empty sequence reads as 0. Too
// large a number reads as the largest unsigned long long, as strtoull does.
std::uint64_t payload(std::string_view sequence) {
  int base = 10;
  std::size_t at = 0;
  if (sequence.size() >= 1 && sequence[0] == '0') {
    if (sequence.size() >= 2 && lower(sequence[1]) == 'x') {
      base = 16;
      at = 2;
      // "0x" without hexadecimal digits reads only the 0.
      if (at == sequence.size()) return 0;
    } else {
      base = 8;
    }
  }
  std::uint64_t value = 0;
  bool overflow = false;
  for (; at < sequence.size(); ++at) {
    const int digit = digitValue(sequence[at]);
    if (digit < 0 || digit >= base) return 0;  // not all of it reads
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base)
      overflow = true;
    else
      value = value * base + digit;
  }
  return overflow ? std::numeric_limits<std::uint64_t>::max() : value;
}

// The digits of a number as strtod takes them: integer digits, an optional
// point and fraction digits, an optional exponent with at least one digit.
struct Digits {
  std::string_view integer;
  std::string_view fraction;
  std::int64_t exponent = 0;  // of the letter e or p, held at exponentCap
  std::size_t end = 0;        // the first character after the number
};

Digits scanDigits(std::string_view text, std::size_t at, bool hex) {
  const auto isDigit = hex ? isHexDigit : isDecimalDigit;
  Digits digits;
  const std::size_t integerStart = at;
  while (at < text.size() && isDigit(text[at])) ++at;
  digits.integer = text.substr(integerStart, at - integerStart);
  if (at < text.size() && text[at] == '.') {
    const std::size_t fractionStart = ++at;
    while (at < text.size() && isDigit(text[at])) ++at;
    digits.fraction = text.substr(fractionStart, at - fractionStart);
  }
  digits.end = at;
  // The exponent counts only with a digit after its letter and sign.
  if (at < text.size() && lower(text[at]) == (hex ? 'p' : 'e')) {
    std::size_t next = at + 1;
    const bool negative = next < text.size() && text[next] == '-';
    if (next < text.size() && (text[next] == '-' || text[next] == '+')) ++next;
    if (next < text.size() && isDecimalDigit(text[next])) {
      std::int64_t exponent = 0;
      for (; next < text.size() && isDecimalDigit(text[next]); ++next)
        exponent = std::min(exponent * 10 + (text[next] - '0'), exponentCap);
      digits.exponent = negative ? -exponent : exponent;
      digits.end = next;
    }
  }
  return digits;
}

// The digits of integer and fraction as one sequence, the point left out.
class DigitSequence {
 public:
  explicit DigitSequence(const Digits& digits)
      : integer(digits.integer), fraction(digits.fraction) {}
  std::size_t size() const { return integer.size() + fraction.size(); }
  char operator[](std::size_t i) const {
    return i < integer.size() ? integer[i] : fraction[i - integer.size()];
  }
  // The position of the first digit other than 0 at or after `from`; size()
  // when there is none.
  std::size_t firstNonzero(std::size_t from = 0) const {
    for (std::size_t i = from; i < size(); ++i)
      if ((*this)[i] != '0') return i;
    return size();
  }
  std::size_t lastNonzero() const {  // the sequence is not all zeros
    std::size_t i = size();
    while ((*this)[i - 1] == '0') --i;
    return i - 1;
  }

 private:
  std::string_view integer;
  std::string_view fraction;
};

std::int64_t count(std::size_t n) {
  return static_cast<std::int64_t>(
      std::min<std::size_t>(n, static_cast<std::size_t>(countCap)));
}

// A hexadecimal number, not zero, rounded to the nearest double and to even
// on a tie, subnormals included, but for glibc's one slip below: the first
// 16 significant digits make a 64-bit integer, the rest only a sticky bit.
double hexMagnitude(const Digits& digits) {
  const DigitSequence sequence(digits);
  const std::size_t first = sequence.firstNonzero();
  const std::size_t taken = std::min<std::size_t>(16, sequence.size() - first);
  std::uint64_t mantissa = 0;
  for (std::size_t i = first; i < first + taken; ++i)
    mantissa = mantissa << 4 | static_cast<unsigned>(digitValue(sequence[i]));
  const bool sticky = sequence.firstNonzero(first + taken) < sequence.size();
  // value = (mantissa + a sticky fraction) * 2^exponent
  std::int64_t exponent =
      4 * (count(digits.integer.size()) - count(first) - count(taken)) +
      digits.exponent;
  // Normalized: the leading bit at bit 63.
  const int shift = std::countl_zero(mantissa);
  mantissa <<= shift;
  exponent -= shift;
  // Keep 53 bits, or fewer where the value falls among the subnormals, whose
  // last bit is worth 2^-1074.
  constexpr int droppedNormal = 64 - std::numeric_limits<double>::digits;
  constexpr std::int64_t lowestBit = -1074;
  const std::int64_t dropped =
      std::max<std::int64_t>(droppedNormal, lowestBit - exponent);
  // Below half the smallest subnormal, however the dropped bits fall.
  if (dropped > 64) return 0;
  // Where the value falls among the subnormals, glibc's strtod (2.36, in
  // round_and_return) loses the 54th significant bit, the one right after
  // the 53 that it gathers: it counts neither as the rounding bit nor among
  // the sticky ones, while every later bit does. So "0x1.00000000000018p-1023",
  // 2^51 + 3/4 subnormal steps, reads as 2^51 steps, not 2^51 + 1. The
  // reader does the same, to read exactly as strtod does.
  constexpr int bit54 = 63 - std::numeric_limits<double>::digits;
  if (dropped > droppedNormal) mantissa &= ~(std::uint64_t{1} << bit54);
  const std::uint64_t kept = dropped == 64 ? 0 : mantissa >> dropped;
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  const bool halfBit = (mantissa & half) != 0;
  const bool belowHalf = (mantissa & (half - 1)) != 0 || sticky;
  const std::uint64_t rounded =
      kept + (halfBit && (belowHalf || (kept & 1) != 0) ? 1 : 0);
  const std::int64_t scale = exponent + dropped;
  // rounded < 2^54 is a double as it is, and ldexp of it exact or infinite.
  if (scale > std::numeric_limits<double>::max_exponent) return infinity(false);
  return std::ldexp(static_cast<double>(rounded), static_cast<int>(scale));
}

// A decimal number, not zero, through from_chars, which rounds correctly, as
// strtod does. It gets the number in a form that it reads exactly however
// long or far out the text is: "0.D", at most `kept` significant digits,
// "e" and an exponent within a few hundred. Digits beyond those kept can only
// decide which way a value rounds that lies between two decimal numbers of
// `kept` digits; since no double and no midpoint between two doubles has
// more than 767 significant digits, a single 1 stands in for them all.
double decimalMagnitude(const Digits& digits) {
  constexpr std::size_t kept = 800;
  const DigitSequence sequence(digits);
  const std::size_t first = sequence.firstNonzero();
  const std::size_t last = sequence.lastNonzero();
  // value = 0.D * 10^exponent
  const std::int64_t exponent =
      count(digits.integer.size()) - count(first) + digits.exponent;
  // 0.D * 10^exponent is at least 10^310 or below 10^-330.
  if (exponent > 310) return infinity(false);
  if (exponent < -330) return 0;
  char buffer[kept + 16];
  char* out = buffer;
  *out++ = '0';
  *out++ = '.';
  const std::size_t significant = last - first + 1;
  for (std::size_t i = first; i < first + std::min(significant, kept); ++i)
    *out++ = sequence[i];
  if (significant > kept) *out++ = '1';
  *out++ = 'e';
  out = std::to_chars(out, std::end(buffer), exponent).ptr;
  double magnitude = 0;
  const std::from_chars_result read = std::from_chars(buffer, out, magnitude);
  // Out of range is the value beyond the largest double or one that rounds
  // to zero; which one, the exponent tells.
  if (read.ec == std::errc::result_out_of_range)
    return exponent > 0 ? infinity(false) : 0;
  return magnitude;
}

}  // namespace

CNumber readCNumber(std::string_view text) {
  std::size_t at = text.find_first_not_of(space);
  if (at == std::string_view::npos) return {};
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') {
    negative = text[at] == '-';
    ++at;
  }
  if (at == text.size()) return {};

  const bool pointFirst =
      text[at] == '.' && at + 1 < text.size() && isDecimalDigit(text[at + 1]);
  if (!pointFirst && !isDecimalDigit(text[at])) {
    if (startsWithWord(text, at, "inf")) {
      const std::size_t length = startsWithWord(text, at + 3, "inity") ? 8 : 3;
      return {infinity(negative), at + length};
    }
    if (startsWithWord(text, at, "nan")) {
      at += 3;
      std::uint64_t bits = quietNan;
      if (at < text.size() && text[at] == '(') {
        std::size_t close = at + 1;
        while (close < text.size() &&
               (digitValue(text[close]) >= 0 || text[close] == '_'))
          ++close;
        if (close < text.size() && text[close] == ')') {
          bits |= payload(text.substr(at + 1, close - at - 1)) & nanPayload;
          at = close + 1;
        }
      }
      return {std::bit_cast<double>(bits | (negative ? signBit : 0)), at};
    }
    return {};
  }

  // "0x" is a hexadecimal prefix only when a hexadecimal digit follows it,
  // with or without a point before it; otherwise the 0 is read alone.
  const std::string_view rest = text.substr(at);
  const bool hex =
      rest.size() >= 3 && rest[0] == '0' && lower(rest[1]) == 'x' &&
      (isHexDigit(rest[2]) ||
       (rest[2] == '.' && rest.size() >= 4 && isHexDigit(rest[3])));
  const Digits digits = scanDigits(text, hex ? at + 2 : at, hex);
  const bool zero =
      DigitSequence(digits).firstNonzero() == DigitSequence(digits).size();
  double magnitude = 0;
  if (!zero) magnitude = hex ? hexMagnitude(digits) : decimalMagnitude(digits);
  return {withSign(magnitude, negative), digits.end};
}

}  // namespace tarvi
