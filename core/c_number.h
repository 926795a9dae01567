// Numbers read as the C library's strtod reads them in the C locale ('.' as
// decimal separator), whatever locale the process has set, from text that
// need not end with a zero byte: nothing past its end is looked at.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvi {

struct CNumber {
  double value = 0;
  std::size_t length = 0;  // characters consumed, white space included;
                           // 0 when no number was found
};

// Skips leading white space, then reads an optional sign and a decimal or
// hexadecimal number, an infinity or a NaN, as glibc's strtod does: value
// bits and length alike. Numbers are rounded to the nearest double and to
// even on a tie, except where glibc itself slips: a hexadecimal number that
// falls among the subnormals has its 54th significant bit ignored. Out of
// range gives +-HUGE_VAL or a zero of the number's sign. "nan(...)" carries
// glibc's payload: the sequence, when strtoull with base 0 reads all of it,
// in the low 51 bits of the mantissa. It relies on no C library's reading,
// so it reads the same on every build.
CNumber readCNumber(std::string_view text);

}  // namespace tarvi
