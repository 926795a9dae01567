// Replaces entries of the running program's import table, so that a test
// can watch or steer the Windows calls that code linked into the program
// makes (COM entry, the shell's known folder, library loading, timers and
// string frees) without touching the code under test.
#pragma once

namespace fake {

// Points the program's import of `function` from `library` (a DLL name such
// as "ole32.dll", compared without regard to case) at `replacement` and
// returns the address it held before; null when the program imports no such
// function.
void* replaceImport(const char* library, const char* function,
                    void* replacement);

}  // namespace fake
