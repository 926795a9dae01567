#include "editor/numbers.h"

#include <iterator>

namespace tarvi {

NumberText formatNumber(double value, Conversion conversion) noexcept {
  NumberText number;
  // std::to_chars with a precision is specified to write what printf writes
  // in the C locale, and it never consults the process locale.
  const std::to_chars_result written =
      std::to_chars(std::begin(number.text), std::end(number.text), value,
                    conversion.notation, conversion.precision);
  number.length = written.ec == std::errc{}
                      ? static_cast<std::size_t>(written.ptr - number.text)
                      : 0;
  return number;
}

}  // namespace tarvi
