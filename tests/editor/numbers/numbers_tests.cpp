// The message numbers against the C library's own printf in the C locale,
// and their independence from the process locale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "editor/numbers.h"
#include "tests/support/comma_locale.h"

namespace {

using tarvi::Conversion;

// Ties each printf format to the conversion that formatNumber must match. One table serves the
// printf comparison, the nan check and the locale check.
struct Named {
  const char* format;
  Conversion conversion;
};

const Named conversions[] = {
    {"%.3f", tarvi::fixed3}, {"%.5f", tarvi::fixed5},
    {"%.6f", tarvi::fixed6}, {"%.7f", tarvi::fixed7},
    {"%.8f", tarvi::fixed8}, {"%.12g", tarvi::general12},
};

// Copies exactly `length` characters from the returned text, so nothing here relies on `text`
// ending in a terminator.
std::string formatted(double value, Conversion conversion) {
  const tarvi::NumberText number = tarvi::formatNumber(value, conversion);
  return std::string(number.text, number.length);
}

std::string printed(const char* format, double value) {
  // 512 characters covers every value in the table. "%.8f" of the largest double writes 309
  // integer digits plus a sign, a point and 8 decimals: 319 characters and the terminator.
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The table ends with both infinities, so printf's "inf" and "-inf" forms are compared as well.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Zeros of both signs, halfway cases of every precision, the edges where
// "%g" switches to and from exponent form, and the extremes of the type.
const double values[] = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.5,
    0.1,
    2.0 / 3.0,
    -2.0 / 3.0,
    120.0,
    0.75,
    0.0005,
    0.00005,
    0.0000005,
    0.00000005,
    0.000000005,
    1.0005,
    2.5e-7,
    0.0001,
    0.00001,
    0.000123456789012345,
    9.99999999999949e-5,
    9.9999999999995e-5,
    123456789012.0,
    999999999999.4,
    999999999999.5,
    1234567890123.0,
    1e16,
    0.99999999999995,
    1.0 / 3.0 * 1e-300,
    std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    1.008 - 0.8,
    (1.0 - 0.25) / 2.75,
    3.4028234663852886e38,
    1.17549435e-38,
    infinity,
    -infinity,
};

// Checks every conversion against every value. On a mismatch, the value is shown at 17 significant
// digits, which is enough to tell neighbouring doubles apart.
TEST(MessageNumbers, WriteWhatPrintfWritesInTheCLocale) {
  for (const Named& named : conversions)
    for (const double value : values)
      EXPECT_EQ(formatted(value, named.conversion),
                printed(named.format, value))
          << named.format << " of " << printed("%.17g", value);
}

TEST(MessageNumbers, WriteNotANumberAsAWord) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Named& named : conversions) {
    // copysign sets the NaN's sign bit both ways. The expected texts show that formatNumber writes
    // a set sign bit as a leading minus, even for NaN.
    EXPECT_EQ(formatted(std::copysign(nan, 1.0), named.conversion), "nan");
    EXPECT_EQ(formatted(std::copysign(nan, -1.0), named.conversion), "-nan");
  }
}

TEST(MessageNumbers, KeepThePointWhateverLocaleTheProcessHasSet) {
  const tarvi::test::CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << tarvi::test::noCommaLocale;
  // This proves the comma locale really changed printf, so the checks below show independence and
  // do not pass by chance in the C locale.
  ASSERT_EQ(printed("%.1f", 0.5), "0,5");
  for (const Named& named : conversions)
    EXPECT_EQ(formatted(0.5, named.conversion).find(','), std::string::npos)
        << named.format;
  EXPECT_EQ(formatted(0.5, tarvi::fixed3), "0.500");
  EXPECT_EQ(formatted(1234.5678, tarvi::general12), "1234.5678");
}

TEST(MessageNumbers, AppendToEightBitAndUtf16Strings) {
  std::string bytes = "x=";
  // appendNumber adds to what the string already holds. The wide overload below writes the same
  // characters as UTF-16 units; 1e-20 under general12 takes exponent form with two exponent
  // digits, as "%.12g" writes it.
  tarvi::appendNumber(bytes, -0.25, tarvi::fixed6);
  EXPECT_EQ(bytes, "x=-0.250000");
  std::wstring units = L"[";
  tarvi::appendNumber(units, 1e-20, tarvi::general12);
  EXPECT_EQ(units, L"[1e-20");
}

}  // namespace
