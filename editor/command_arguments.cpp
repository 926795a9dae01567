#include "editor/command_arguments.h"

#include <cstddef>

#include "core/c_characters.h"
#include "core/c_number.h"

namespace tarvi {

namespace {

constexpr std::size_t none = std::string_view::npos;

using namespace c_characters;

std::size_t skipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && space.find(text[at]) != none) ++at;
  return at;
}

struct Id {
  int conversions = 0;
  std::uint32_t id = 0;
  std::size_t end = 0;  // the first character after the digits
};

Id scanId(std::string_view text) {
  std::size_t at = skipSpace(text, 0);
  if (at == text.size()) return {-1};
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') {
    negative = text[at] == '-';
    ++at;
  }
  const std::size_t digits = at;
  std::uint32_t id = 0;
  for (; at < text.size() && isDecimalDigit(text[at]); ++at)
    id = static_cast<std::uint32_t>(id * 10u + unsigned(text[at] - '0'));
  if (at == digits) return {0};
  return {1, negative ? static_cast<std::uint32_t>(0u - id) : id, at};
}

// The end of the characters that glibc's scanf collects for a floating
// number from `at`, where no white space stands; `none` where it fails
// without converting. It takes each character only when the ones before it
// allow it, with no look further ahead, and converts what it collected.
std::size_t collectFloat(std::string_view text, std::size_t at) {
  const std::size_t start = at;
  std::size_t sign = 0;
  if (text[at] == '+' || text[at] == '-') {
    sign = 1;
    if (++at == text.size()) return none;
  }
  // The words go letter by letter; the first letter that does not fit fails.
  if (lower(text[at]) == 'n')
    return startsWithWord(text, at, "nan") ? at + 3 : none;
  if (lower(text[at]) == 'i') {
    if (!startsWithWord(text, at, "inf")) return none;
    at += 3;
    if (at == text.size() || lower(text[at]) != 'i') return at;
    return startsWithWord(text, at, "inity") ? at + 5 : none;
  }
  bool hex = false;
  bool gotDigit = false;
  bool gotDot = false;
  bool gotExponent = false;
  if (text[at] == '0') {
    ++at;
    if (at < text.size() && lower(text[at]) == 'x') {
      hex = true;
      ++at;
    } else {
      gotDigit = true;
    }
  }
  const char exponentLetter = hex ? 'p' : 'e';
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (isDecimalDigit(c) || (hex && !gotExponent && isHexDigit(c))) {
      gotDigit = true;
    } else if (gotExponent && lower(text[at - 1]) == exponentLetter &&
               (c == '+' || c == '-')) {
      // a sign right after the exponent's letter
    } else if (gotDigit && !gotExponent && lower(c) == exponentLetter) {
      gotExponent = gotDot = true;
    } else if (!gotDot && c == '.') {
      gotDot = true;
    } else {
      break;
    }
  }
  // Nothing but a sign, or a sign and "0x", is no number.
  const std::size_t size = at - start;
  if (size == sign || (hex && size == sign + 2)) return none;
  return at;
}

}  // namespace

CommandArguments readId(std::string_view text) {
  const Id id = scanId(text);
  return {id.conversions, id.id};
}

CommandArguments readIdAndValue(std::string_view text) {
  const Id id = scanId(text);
  if (id.conversions != 1) return {id.conversions};
  CommandArguments arguments{1, id.id};
  if (id.end == text.size() || text[id.end] != ':') return arguments;
  const std::size_t start = skipSpace(text, id.end + 1);
  if (start == text.size()) return arguments;
  const std::size_t end = collectFloat(text, start);
  if (end == none) return arguments;
  const CNumber number = readCNumber(text.substr(start, end - start));
  if (number.length == 0) return arguments;
  arguments.conversions = 2;
  arguments.value = number.value;
  return arguments;
}

}  // namespace tarvi
