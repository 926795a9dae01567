// The parameter operations of the edit controller as a host calls them:
// descriptions, value texts in both directions, conversions, and reading and
// setting normalized values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "tests/support/comma_locale.h"
#include "tests/controller/plugin_support.h"

namespace tarvi {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::string narrow(const TChar* text) {
  std::string out;
  for (; *text != 0; ++text) {
    EXPECT_LT(*text, 128) << "a unit that is not widened ASCII";
    out.push_back(static_cast<char>(*text));
  }
  return out;
}

class Parameters : public ::testing::Test {
 protected:
  test::PluginWithHandler host;
  Plugin& plugin = *host.plugin;
};

TEST_F(Parameters, CountIsSixteen) {
  EXPECT_EQ(plugin.getParameterCount(), 16);
}

// The expected rows, as the host should see them.
struct InfoRow {
  const char* title;
  const char* units;
  int32 stepCount;
  double defaultValue;
};
constexpr InfoRow infoRows[16] = {
    {"Music drive", "", 0, 0.75},
    {"Sensitivity", "x", 0, 0.5},
    {"Motion drive", "", 0, 0.65},
    {"Color drive", "", 0, 0.55},
    {"Hold growth", "", 1, 0},
    {"Intricacy", "", 0, 0.85},
    {"Filaments", "", 0, 0.8},
    {"Bass evolution", "", 0, 0.5},
    {"Mid contours", "", 0, 0.5},
    {"High detail", "", 0, 0.5},
    {"Branch scale", "", 0, 0.5272727272727272},
    {"Branch spread", "", 0, 0.5285714285714285},
    {"Fractal power", "", 4, 0},
    {"Orbit shape", "", 3, 0},
    {"Feedback life", "", 0, 0.9244444444444448},
    {"Orbit density", "", 0, 0.2727272727272727},
};

TEST_F(Parameters, InfoOfEveryRowOnAZeroedRecord) {
  for (int32 index = 0; index < 16; ++index) {
    SCOPED_TRACE(index);
    ParameterInfo info;
    std::memset(&info, 0xA5, sizeof info);
    ASSERT_EQ(plugin.getParameterInfo(index, info), kResultOk);
    const InfoRow& row = infoRows[index];
    EXPECT_EQ(info.id, static_cast<ParamID>(index));
    EXPECT_EQ(narrow(info.title), row.title);
    EXPECT_EQ(narrow(info.shortTitle), row.title);
    EXPECT_EQ(narrow(info.units), row.units);
    EXPECT_EQ(info.stepCount, row.stepCount);
    EXPECT_EQ(info.defaultNormalizedValue, row.defaultValue);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_EQ(info.flags, index == 4 ? ParameterInfo::kCanAutomate |
                                           ParameterInfo::kIsBypass
                                     : ParameterInfo::kCanAutomate);
    // The record was cleared before it was filled: nothing of the old
    // contents survives behind the texts.
    const std::size_t titleLength = std::strlen(row.title);
    for (std::size_t i = titleLength; i < 128; ++i)
      ASSERT_EQ(info.title[i], 0) << "title unit " << i;
    for (std::size_t i = std::strlen(row.units); i < 128; ++i)
      ASSERT_EQ(info.units[i], 0) << "units unit " << i;
  }
}

// The defaults of the four ranges that do not start at 0 are the doubles
// that the plain defaults convert to, not the decimals rounded anew.
TEST_F(Parameters, OffsetDefaultsAreTheConvertedPlainDefaults) {
  struct Case {
    ParamID id;
    double plain, minimum, maximum;
  };
  const Case cases[] = {{10, 0.59, 0.3, 0.85},
                        {11, 0.57, 0.2, 0.9},
                        {14, 1.008, 0.8, 1.025},
                        {15, 1, 0.25, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Computed at run time, from operands the compiler cannot fold.
    volatile double plain = c.plain, minimum = c.minimum, maximum = c.maximum;
    const double expected = (plain - minimum) / (maximum - minimum);
    ParameterInfo info{};
    ASSERT_EQ(plugin.getParameterInfo(static_cast<int32>(c.id), info),
              kResultOk);
    EXPECT_EQ(info.defaultNormalizedValue, expected);
    EXPECT_EQ(plugin.getParamNormalized(c.id), expected);
    EXPECT_EQ(plugin.plainParamToNormalized(c.id, c.plain), expected);
  }
}

TEST_F(Parameters, InfoOutsideTheTableLeavesTheRecordUntouched) {
  for (int32 index : {16, -1, 100, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(index);
    ParameterInfo info, before;
    std::memset(&info, 0x5A, sizeof info);
    std::memcpy(&before, &info, sizeof info);
    EXPECT_EQ(plugin.getParameterInfo(index, info), kInvalidArgument);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
  }
}

struct TextCase {
  ParamID id;
  double normalized;
  const char* text;
};

void expectValueTexts(Plugin& plugin, const TextCase* cases, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const TextCase& c = cases[i];
    SCOPED_TRACE(testing::Message() << "ID " << c.id << " at " << c.normalized);
    String128 string;
    std::fill(std::begin(string), std::end(string), u'#');
    ASSERT_EQ(plugin.getParamStringByValue(c.id, c.normalized, string),
              kResultOk);
    EXPECT_EQ(narrow(string), c.text);
  }
}

TEST_F(Parameters, ValueTextIsThePlainValueWithTwoDecimals) {
  const TextCase cases[] = {
      {1, 0.5, "2.00"},
      {12, 0.3, "3.20"},   // stepped, yet not quantized
      {12, 0.25, "3.00"},  // no step names
      {15, nan, "0.25"},   // not finite: the minimum
      {0, inf, "0.00"},
      {0, -inf, "0.00"},
      {1, 7, "4.00"},  // clamped first
      {1, -2, "0.00"},
      {14, 1.0, "1.02"},  // the double nearest 1.025 lies below it
      {14, 0.9244444444444448, "1.01"},
      {13, 0.5, "1.50"},
      {10, 1, "0.85"},
  };
  expectValueTexts(plugin, cases, std::size(cases));
}

TEST_F(Parameters, ValueTextFollowsTheProcessLocale) {
  test::CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << test::noCommaLocale;
  const TextCase cases[] = {{1, 0.5, "2,00"}, {14, 1.0, "1,02"}};
  expectValueTexts(plugin, cases, std::size(cases));
}

TEST_F(Parameters, ValueTextOutsideTheTableWritesNothing) {
  String128 string;
  std::fill(std::begin(string), std::end(string), u'#');
  EXPECT_EQ(plugin.getParamStringByValue(16, 0.5, string), kInvalidArgument);
  for (TChar unit : string) ASSERT_EQ(unit, u'#');
}

TEST_F(Parameters, ValueTextIntoANullFieldIsAnInvalidArgument) {
  EXPECT_EQ(plugin.getParamStringByValue(1, 0.5, nullptr), kInvalidArgument);
}

struct ParseCase {
  ParamID id;
  std::u16string text;
  tresult result;
  double normalized;  // when accepted
};

void expectParses(Plugin& plugin, const ParseCase* cases, std::size_t n) {
  constexpr double untouched = -123.0;
  for (std::size_t i = 0; i < n; ++i) {
    const ParseCase& c = cases[i];
    SCOPED_TRACE(testing::Message() << "ID " << c.id << " case " << i);
    std::u16string text = c.text;
    double value = untouched;
    EXPECT_EQ(plugin.getParamValueByString(c.id, text.data(), value), c.result);
    EXPECT_EQ(value, c.result == kResultOk ? c.normalized : untouched);
  }
}

TEST_F(Parameters, ValueTextIsReadAsAPlainNumber) {
  const ParseCase cases[] = {
      {1, u"2", kResultOk, 0.5},
      {1, u" 2", kResultOk, 0.5},  // leading white space skipped
      {1, u"\t\n2", kResultOk, 0.5},
      {1, u"+2", kResultOk, 0.5},
      {1, u"2.00", kResultOk, 0.5},
      {1, u"0x1p1", kResultOk, 0.5},  // what strtod takes, hex included
      {1, u"9", kResultOk, 1.0},      // clamped
      {1, u"-1", kResultOk, 0.0},
      {1, u"1e-400", kResultOk, 0.0},          // underflow is a finite zero
      {12, u"3.3", kResultOk, (3.3 - 2) / 4},  // not quantized
      {1, u"2 ", kResultFalse, 0},             // trailing white space
      {1, u"2.00x", kResultFalse, 0},          // a units text
      {1, u"", kResultFalse, 0},
      {1, u" ", kResultFalse, 0},
      {1, u"x", kResultFalse, 0},
      {1, u"nan", kResultFalse, 0},
      {1, u"inf", kResultFalse, 0},
      {1, u"-infinity", kResultFalse, 0},
      {1, u"1e999", kResultFalse, 0},  // overflow
      // Each unit is cut to its low 8 bits: U+0132 is '2', U+0178 is 'x',
      // and U+0100 becomes a zero that ends the text.
      {1, u"\u0132", kResultOk, 0.5},
      {1, u"2\u0178", kResultFalse, 0},
      {1, u"2\u0100x", kResultOk, 0.5},
      // At most 127 units are read: the digit after them is not seen.
      {1, std::u16string(126, u'0') + u"2", kResultOk, 0.5},
      {1, std::u16string(127, u'0') + u"2", kResultOk, 0.0},
  };
  // The expected value of ID 12 lies just below 0.325 and is not a step.
  ASSERT_LT(cases[9].normalized, 0.325);
  expectParses(plugin, cases, std::size(cases));
}

TEST_F(Parameters, ValueTextIsReadInTheProcessLocale) {
  test::CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << test::noCommaLocale;
  const ParseCase cases[] = {
      {1, u"2,5", kResultOk, 0.625},
      {1, u"2.5", kResultFalse, 0},
  };
  expectParses(plugin, cases, std::size(cases));
}

TEST_F(Parameters, ValueTextRefusesBadArguments) {
  std::u16string text = u"2";
  double value = -5;
  EXPECT_EQ(plugin.getParamValueByString(16, text.data(), value),
            kInvalidArgument);
  EXPECT_EQ(plugin.getParamValueByString(1, nullptr, value), kInvalidArgument);
  EXPECT_EQ(value, -5);
}

TEST_F(Parameters, NormalizedToPlain) {
  struct Case {
    ParamID id;
    double normalized, plain;
  };
  const Case cases[] = {
      {10, 0.5, 0.575},
      {11, 0.5285714285714285, std::nextafter(0.57, 0.0)},  // not 0.57
      {1, 0.25, 1},
      {12, 0.3, 3.2},  // between two steps: not quantized
      {4, 0.7, 0.7},
      {15, nan, 0.25},
      {15, -inf, 0.25},
      {15, inf, 0.25},
      {14, -1, 0.8},
      {14, 2, 1.025},
      {16, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id << " at " << c.normalized);
    EXPECT_EQ(plugin.normalizedParamToPlain(c.id, c.normalized), c.plain);
  }
}

TEST_F(Parameters, PlainToNormalized) {
  struct Case {
    ParamID id;
    double plain, normalized;
  };
  const Case cases[] = {
      {10, 0.2, 0},  // below the range: the nearer end
      {10, 0.9, 1},   {15, 1.0, 0.2727272727272727},
      {15, inf, 0},  // an infinite plain value gives 0 whichever its sign
      {15, -inf, 0},  {15, nan, 0},
      {1, 3, 0.75},   {12, 3.3, (3.3 - 2) / 4},  // not quantized
      {13, 1.5, 0.5}, {16, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id << " at " << c.plain);
    EXPECT_EQ(plugin.plainParamToNormalized(c.id, c.plain), c.normalized);
  }
}

TEST_F(Parameters, DefaultsRightAfterCreation) {
  for (ParamID id = 0; id < 16; ++id)
    EXPECT_EQ(plugin.getParamNormalized(id), infoRows[id].defaultValue) << id;
  EXPECT_EQ(plugin.getParamNormalized(16), 0.0);
  EXPECT_EQ(plugin.getParamNormalized(0xFFFFFFFF), 0.0);
}

TEST_F(Parameters, SetStoresClampedAndQuantizedAndTellsTheHostNothing) {
  host.connect();
  struct Case {
    ParamID id;
    double value, stored;
  };
  const Case cases[] = {
      {4, 0.5, 1},  // halves away from zero
      {4, 0.49, 0},
      {12, 0.1, 0},
      {12, 0.125, 0.25},
      {13, 1.0 / 6, 1.0 / 3},
      {13, 0.5, 2.0 / 3},
      {0, 1.5, 1},
      {0, -3, 0},
      {0, 0.3, 0.3},
      {7, std::nextafter(1.0, 2.0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id << " with " << c.value);
    EXPECT_EQ(plugin.setParamNormalized(c.id, c.value), kResultOk);
    EXPECT_EQ(plugin.getParamNormalized(c.id), c.stored);
  }
  // Negative zero is not below zero and stays as it is.
  EXPECT_EQ(plugin.setParamNormalized(2, -0.0), kResultOk);
  EXPECT_TRUE(std::signbit(plugin.getParamNormalized(2)));
  EXPECT_TRUE(host.handler.calls.empty());
}

TEST_F(Parameters, SetRefusesNonFiniteValuesAndUnknownIds) {
  ASSERT_EQ(plugin.setParamNormalized(3, 0.25), kResultOk);
  for (double value : {nan, inf, -inf}) {
    EXPECT_EQ(plugin.setParamNormalized(3, value), kInvalidArgument);
    EXPECT_EQ(plugin.getParamNormalized(3), 0.25);
  }
  const test::Persistent before = test::persistent(plugin);
  EXPECT_EQ(plugin.setParamNormalized(16, 0.5), kInvalidArgument);
  EXPECT_EQ(test::persistent(plugin), before);
}

// A host may call through the controller interface it was given.
TEST_F(Parameters, TheControllerViewRunsTheSameOperations) {
  IEditController* controller = &plugin;
  EXPECT_EQ(controller->getParameterCount(), 16);
  EXPECT_EQ(controller->setParamNormalized(13, 0.5), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(13), 2.0 / 3);
  EXPECT_EQ(controller->normalizedParamToPlain(1, 0.5), 2);
}

}  // namespace
}  // namespace tarvi
