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
// hexadecimal number, an infinity or a NaN. Out of range gives +-HUGE_VAL or
// a zero of the number's sign, as strtod does.
CNumber readCNumber(std::string_view text);

}  // namespace tarvi
