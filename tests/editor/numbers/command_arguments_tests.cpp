// The arguments of the page commands against glibc's own sscanf in the C
// locale, over hand-picked and generated texts, the reader itself running
// under a comma locale where there is one. The Windows build tests them
// through the page commands (tests/editor/commands_tests.cpp).
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "editor/command_arguments.h"
#include "tests/support/comma_locale.h"
#include "tests/support/number_texts.h"

namespace {

#ifdef __GLIBC__

const std::vector<std::string> handPicked = {
    // "%u": white space, one sign, digits, anything after them.
    "",
    " ",
    "3",
    " \t\n\v\f\r3",
    "\xa0"
    "3",
    "3x",
    "+3",
    "-3",
    "-1",
    "+-3",
    "--3",
    "- 3",
    "x3",
    "03",
    "0x3",
    "4294967295",
    "4294967296",
    "4294967299",
    "-4294967295",
    "-4294967297",
    "18446744073709551615",
    "-18446744073709551615",
    "0000000000000000000000000004294967299",
    // the colon right after the digits
    "3:0.42",
    "3: 0.42",
    "3 :0.42",
    "3",
    "3:",
    "3: ",
    ":0.42",
    "3::0.42",
    "3;0.42",
    "-1:0.5",
    "4294967299:0.5",
    // the value: decimal, exponent, hexadecimal forms and their parts
    "3:0.42abc",
    "3:1.5.3",
    "3:1,5",
    "3:.5",
    "3:5.",
    "3:.",
    "3:-.",
    "3:+.5",
    "3:e5",
    "3:0e5",
    "3:1e",
    "3:1e+",
    "3:1e-",
    "3:1e+-1",
    "3:1ee5",
    "3:1e5e",
    "3:1e5.5",
    "3:\t\n 0.5",
    "3: -0.2",
    "3:- 1",
    "3:-",
    "3:+",
    "3:0x",
    "3:-0x",
    "3:0X",
    "3:0xg",
    "3:0xp1",
    "3:0x.",
    "3:0x.p",
    "3:0x.8",
    "3:0x1",
    "3:0x1p",
    "3:0x1p+",
    "3:0x1p+-1",
    "3:0x1.8p1",
    "3:0X1P-2",
    "3:0x1e05be01bp+-33102",
    "3:00x5",
    "3:0.0x5",
    "3:1e400",
    "3:1e-400",
    // the words, whole or not
    "3:inf",
    "3:-INF",
    "3:infx",
    "3:infi",
    "3:infin",
    "3:infinit",
    "3:infinity",
    "3:InFiNiTy",
    "3:infinityx",
    "3:in",
    "3:i",
    "3:nan",
    "3:NaN",
    "3:-nan",
    "3:nan(",
    "3:nan()",
    "3:nan(1)",
    "3:na",
    "3:n",
};

struct Scanned {
  int conversions;
  std::uint32_t id;
  std::uint64_t valueBits;
};

Scanned glibc(const std::string& text, bool withValue) {
  unsigned id = 0;
  double value = 0;
  const int conversions = withValue
                              ? std::sscanf(text.c_str(), "%u:%lf", &id, &value)
                              : std::sscanf(text.c_str(), "%u", &id);
  return {conversions, id, std::bit_cast<std::uint64_t>(value)};
}

Scanned reader(const std::string& text, bool withValue) {
  const tarvi::CommandArguments read =
      withValue ? tarvi::readIdAndValue(text) : tarvi::readId(text);
  return {read.conversions, read.id, std::bit_cast<std::uint64_t>(read.value)};
}

// glibc's strtoul gives 2^64 - 1 for digits of 2^64 or more, where the
// design takes them modulo 2^32 all the same; there the IDs differ.
bool idOf64BitsOrMore(std::string_view text) {
  std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string_view::npos) return false;
  if (text[at] == '+' || text[at] == '-') ++at;
  while (at < text.size() && text[at] == '0') ++at;
  std::size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  const std::string_view digits = text.substr(at, end - at);
  constexpr std::string_view largest = "18446744073709551615";
  return digits.size() > largest.size() ||
         (digits.size() == largest.size() && digits > largest);
}

// An ID as the page may or may not write it, and what may stand between it
// and the value.
std::string idText(tarvi::test::NumberTexts& generate) {
  static constexpr const char* edges[] = {
      "4294967295",           "4294967296",           "4294967297",
      "4294967299",           "8589934595",           "18446744073709551615",
      "18446744073709551616", "18446744073709551619", "36893488147419103235"};
  std::string text = generate.space() + generate.sign();
  switch (generate.below(6)) {
    case 0:
      break;  // no digits
    case 1:
      text += edges[generate.below(std::size(edges))];
      break;
    case 2:
      text += generate.digits(1 + generate.below(25), false);
      break;
    case 3:
      text += "0x" + generate.digits(generate.below(3), true);
      break;
    default:
      text += generate.zeros() + std::to_string(generate.below(20));
  }
  static constexpr const char* separators[] = {":",  ":", ":",  ":", ":",
                                               " :", "",  "::", ";", "x:"};
  return text + separators[generate.below(std::size(separators))];
}

TEST(CommandArguments, ReadAsGlibcSscanfReadsInTheCLocale) {
  ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  std::vector<std::string> texts = handPicked;
  tarvi::test::NumberTexts generate(0x3108'0042);
  for (int i = 0; i < 200'000; ++i)
    texts.push_back(idText(generate) + generate.number());
  std::vector<Scanned> expected;
  for (const std::string& text : texts) {
    expected.push_back(glibc(text, false));
    expected.push_back(glibc(text, true));
  }
  // The reader never asks the process locale.
  const tarvi::test::CommaLocale locale;
  int failures = 0;
  for (std::size_t i = 0; i < texts.size() && failures < 30; ++i) {
    const bool wide = idOf64BitsOrMore(texts[i]);
    for (const bool withValue : {false, true}) {
      const Scanned want = expected[2 * i + (withValue ? 1 : 0)];
      const Scanned got = reader(texts[i], withValue);
      const bool same =
          got.conversions == want.conversions &&
          (got.conversions < 1 || wide || got.id == want.id) &&
          (got.conversions < 2 || got.valueBits == want.valueBits);
      if (same) continue;
      ++failures;
      ADD_FAILURE() << '"' << tarvi::test::shown(texts[i]) << "\" with "
                    << (withValue ? "\"%u:%lf\"" : "\"%u\"") << ": "
                    << got.conversions << " conversions, " << got.id << ", "
                    << std::bit_cast<double>(got.valueBits) << " instead of "
                    << want.conversions << ", " << want.id << ", "
                    << std::bit_cast<double>(want.valueBits);
    }
  }
}

#endif

// Digits of 2^64 and more, where glibc's sscanf saturates, still count
// modulo 2^32; so do the ones below 2^64, on every build.
TEST(CommandArguments, IdsCountModulo2To32) {
  struct Case {
    const char* text;
    std::uint32_t id;
  };
  const Case cases[] = {
      {"4294967299", 3},
      {"-1", 4294967295u},
      {"-4294967297", 4294967295u},
      {"18446744073709551619", 3},
      {"36893488147419103235", 3},
      {"-18446744073709551617", 4294967295u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const tarvi::CommandArguments read = tarvi::readId(c.text);
    EXPECT_EQ(read.conversions, 1);
    EXPECT_EQ(read.id, c.id);
  }
}

}  // namespace
