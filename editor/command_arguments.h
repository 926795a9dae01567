// The arguments of the page commands, read as the C library's sscanf reads
// them with "%u" and "%u:%lf" in the C locale, whatever locale the process
// has set: the page writes its numbers the JavaScript way, with '.'.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvi {

struct CommandArguments {
  // What sscanf answers: the number of conversions made, or -1 (EOF) when
  // the text ends before the first one.
  int conversions = 0;
  std::uint32_t id = 0;  // when at least one conversion was made
  double value = 0;      // when two were made
};

// "%u": C white space, an optional + or -, decimal digits; what follows the
// digits is ignored. The digits are taken modulo 2^32 and a minus sign
// negates modulo 2^32, so "-1" reads 4294967295, on every build.
CommandArguments readId(std::string_view text);

// "%u:%lf": the ID as above, a colon right after its digits, optional white
// space, and a floating number as glibc's scanf collects it, converted by
// readCNumber: decimal, exponent and hexadecimal forms, inf, infinity and
// nan. scanf reads ahead by one character only and converts only what it
// collected, so some texts that strtod would read in part give no
// conversion ("0x", "0xp1", "infin", "-"), and "nan(1)" gives the NaN of
// "nan" alone.
CommandArguments readIdAndValue(std::string_view text);

}  // namespace tarvi
