// Text for the host's fixed UTF-16 fields: bus names, parameter titles,
// units and value texts.
#pragma once

#include <cstddef>

#include "vst3/base.h"

namespace tarvi {

// Widens an 8-bit text byte by byte into a UTF-16 field of `fieldSize`
// units, keeping the last unit of the field for the terminating zero.
inline void widen(Steinberg::char16* field, std::size_t fieldSize,
                  const char* text) {
  std::size_t i = 0;
  for (; i + 1 < fieldSize && text[i] != 0; ++i)
    field[i] =
        static_cast<Steinberg::char16>(static_cast<unsigned char>(text[i]));
  field[i] = 0;
}

template <std::size_t fieldSize>
void widen(Steinberg::char16 (&field)[fieldSize], const char* text) {
  widen(field, fieldSize, text);
}

}  // namespace tarvi
