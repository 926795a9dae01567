#include "tools/host/output.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace tarvi::host {

void setUpOutput() {
  // Room for the longest line the host prints, so that no line is split.
  constexpr std::size_t bufferBytes = 1 << 16;
  std::setvbuf(stdout, nullptr, _IOFBF, bufferBytes);
}

void print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  if (std::string_view(format).ends_with('\n')) std::fflush(stdout);
}

}  // namespace tarvi::host
