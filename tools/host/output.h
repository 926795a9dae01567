// The host's reports on standard output. Scripts and tests read them through
// a pipe or a file, where the C runtime buffers whole blocks, and a host that
// ends abnormally takes its unwritten lines with it. The Windows runtime has
// no line buffering to ask for (_IOLBF buffers fully), and on a console
// MinGW's printf writes character by character, so the host buffers stdout
// fully and writes each line out itself, whole, as soon as it is complete.
#pragma once

namespace tarvi::host {

// Buffers stdout fully; call before the first print.
void setUpOutput();

// std::printf into stdout's buffer; a call whose format ends in a newline
// then writes out everything buffered, so a line printed in pieces still
// leaves in one write. The formats are those of MinGW's own printf, which
// the C++ library uses in place of the Windows runtime's (%zu, %lld).
[[gnu::format(gnu_printf, 1, 2)]] void print(const char* format, ...);

}  // namespace tarvi::host
