// The C-locale number reader against the C library's own strtod in the C
// locale, and with a comma locale set in the process; on glibc also against
// many generated texts, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/c_number.h"
#include "tests/support/comma_locale.h"
#include "tests/support/number_texts.h"

namespace tarvi {
namespace {

const std::vector<std::string> texts = {
    // white space of the C locale, signs
    "1",
    " \t\n\v\f\r1.5",
    "+1",
    "-1",
    "+-1",
    "-+1",
    "--1",
    "- 1",
    "+",
    "-",
    "",
    " ",
    "\xa0"
    "1",
    // decimal forms
    ".5",
    "5.",
    ".",
    "-.5",
    "1e5",
    "1E5",
    "1e",
    "1e+",
    "1e-",
    "1.5e+3x",
    "0001",
    "1,5",
    "1.2.3",
    "0.9}",
    "3.25,",
    "1e+0005",
    std::string(400, '9') + ".5",
    "0." + std::string(400, '0') + "1",
    // hexadecimal forms
    "0x1p3",
    "0X1P-2",
    "-0x.8",
    "0x1.8p1",
    "0x",
    "0x.",
    "0xg",
    "0x.p1",
    "0x1p",
    "0x1p+",
    "0x1p+-1",
    "0x1e05be01bp+-33102",
    "0x1p-+1",
    "0xAbC",
    "0x1.fffffffffffff8p0",
    // infinities and NaNs
    "inf",
    "-INF",
    "infinity",
    "infinit",
    "nan",
    "NaN",
    "nan(abc_1)",
    "nan(",
    // out of range, both ways and both signs
    "1e400",
    "-1e400",
    "1e-400",
    "-1e-400",
    "1e99999999999999999999",
    "1e-99999999999999999999",
    std::string(400, '1'),
    "0." + std::string(400, '0') + "5e-10",
    std::string(400, '1') + "e-300",
    "0x1p5000",
    "-0x1p-5000",
    "0x0.00001p-1060",
    "0x10000p1020",
    // hexadecimal digits count four bits each against the binary exponent
    "0x1" + std::string(600, '0') + "p-1300",
    "0x0." + std::string(600, '0') + "1p1300",
    // the edges of the range
    "1.7976931348623157e308",
    "1.7976931348623159e308",
    "2.2250738585072014e-308",
    "4.9406564584124654e-324",
    "2.4703282292062328e-324",
    "2.4703282292062327e-324",
    "1e-310",
};

struct Reading {
  std::uint64_t bits;
  std::size_t length;
};

Reading cLibrary(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // All NaNs count as one: their payload is not the point here.
  return {std::isnan(value) ? 0x7FF8000000000000u
                            : std::bit_cast<std::uint64_t>(value),
          static_cast<std::size_t>(end - text.c_str())};
}

Reading reader(const std::string& text) {
  const CNumber number = readCNumber(text);
  return {std::isnan(number.value) ? 0x7FF8000000000000u
                                   : std::bit_cast<std::uint64_t>(number.value),
          number.length};
}

void expectSame(const std::vector<Reading>& expected) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "\"" << texts[i].substr(0, 40) << "\"");
    const Reading got = reader(texts[i]);
    EXPECT_EQ(got.length, expected[i].length);
    // Without a number the value means nothing (MinGW's strtod gives -0
    // after a lone minus).
    if (expected[i].length == 0) continue;
    EXPECT_EQ(got.bits, expected[i].bits)
        << std::bit_cast<double>(got.bits) << " instead of "
        << std::bit_cast<double>(expected[i].bits);
  }
}

TEST(CNumber, ReadsWhatStrtodReadsInTheCLocale) {
  ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  std::vector<Reading> expected;
  for (const std::string& text : texts) expected.push_back(cLibrary(text));
  expectSame(expected);
}

TEST(CNumber, IgnoresTheProcessLocale) {
  std::vector<Reading> expected;
  for (const std::string& text : texts) expected.push_back(cLibrary(text));
  test::CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << test::noCommaLocale;
  // The process's strtod now reads differently; the reader does not.
  ASSERT_EQ(cLibrary("1.5").length, 1u);
  expectSame(expected);
}

TEST(CNumber, NeverLooksPastTheEndOfItsText) {
  struct Case {
    std::string_view text;
    double value;
    std::size_t length;
  };
  // Each text is cut short of what follows it in memory.
  const std::string memory = "0.55e+3 0x1p4";
  const Case cases[] = {
      {std::string_view(memory).substr(0, 3), 0.5, 3},
      {std::string_view(memory).substr(0, 5), 0.55, 4},  // "e" alone is not
      {std::string_view(memory).substr(0, 6), 0.55, 4},  // "e+" neither
      {std::string_view(memory).substr(8, 2), 0, 1},     // "0x" alone is not
      {std::string_view(memory).substr(8, 3), 1, 3},
      {std::string_view(memory).substr(8, 4), 1, 3},  // nor "p" alone
      {std::string_view(memory).substr(7, 0), 0, 0},
      {std::string_view(memory).substr(7, 1), 0, 0},  // white space only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const CNumber number = readCNumber(c.text);
    EXPECT_EQ(number.value, c.value);
    EXPECT_EQ(number.length, c.length);
  }
}

#ifdef __GLIBC__
// glibc's strtod itself, bit for bit, NaN payloads included, and to the
// character, over the texts above and many generated ones.
TEST(CNumber, AgreesWithGlibcStrtodOnGeneratedTexts) {
  ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  std::vector<std::string> all = texts;
  // Digit counts far beyond any exponent a double has, balanced by one.
  const std::string zeros(100'000, '0');
  for (const std::string& text :
       {"0." + zeros + "1e100001", "1" + zeros + "e-100000",
        "0x0." + zeros + "1p400004", "0x1" + zeros + "p-400000",
        "0x1" + zeros + "8p-400004", "0x1" + zeros + "8" + zeros + "1p-800004"})
    all.push_back(text);
  // glibc loses the 54th significant bit of a hexadecimal subnormal: exactly
  // 2^51 + 3/4 steps of 2^-1074, it reads as 2^51 steps. Whichever way a
  // later glibc may go, the reader must go with it.
  all.push_back("0x1.00000000000018p-1023");
  test::NumberTexts generate(0x7a41'1105);
  for (int i = 0; i < 400'000; ++i) all.push_back(generate.number());
  int failures = 0;
  for (const std::string& text : all) {
    char* end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    const Reading wanted = {std::bit_cast<std::uint64_t>(expected),
                            static_cast<std::size_t>(end - text.c_str())};
    const CNumber number = readCNumber(text);
    const Reading got = {std::bit_cast<std::uint64_t>(number.value),
                         number.length};
    if (got.bits == wanted.bits && got.length == wanted.length) continue;
    ADD_FAILURE() << "\"" << test::shown(text) << "\": " << number.value
                  << " (0x" << std::hex << got.bits << std::dec << ") over "
                  << got.length << " characters instead of " << expected
                  << " (0x" << std::hex << wanted.bits << std::dec << ") over "
                  << wanted.length;
    if (++failures == 30) break;
  }
}
#endif

}  // namespace
}  // namespace tarvi
