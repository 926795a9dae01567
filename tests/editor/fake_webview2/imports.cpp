/*
 * Finds the running program's own import table through its PE headers and swaps one named entry in
 * the address table that its calls go through. Only the main executable's table is patched, so
 * calls made from inside other loaded modules still reach the real function.
 */
#include "tests/editor/fake_webview2/imports.h"

#include <windows.h>

#include <cstring>

namespace fake {

void* replaceImport(const char* library, const char* function,
                    void* replacement) {
  auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // A program with no import directory answers null, the same as when nothing matches.
  if (directory.VirtualAddress == 0) return nullptr;
  for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
           base + directory.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    const char* name = reinterpret_cast<const char*>(base + descriptor->Name);
    if (_stricmp(name, library) != 0) continue;
    // The name table is read when present because the address table may already hold resolved
    // addresses rather than name references; the address table is the one that gets written.
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
        base + (descriptor->OriginalFirstThunk != 0
                    ? descriptor->OriginalFirstThunk
                    : descriptor->FirstThunk));
    auto* addresses =
        reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      // Entries imported by ordinal carry no name and are skipped, so such a function is never
      // found.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
          base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) !=
          0)
        continue;
      // The address table may lie in read-only pages, so write access is granted for the one
      // pointer only and the old protection is put back after the swap.
      DWORD old = 0;
      VirtualProtect(&addresses->u1.Function, sizeof(void*), PAGE_READWRITE,
                     &old);
      void* previous = reinterpret_cast<void*>(addresses->u1.Function);
      addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&addresses->u1.Function, sizeof(void*), old, &old);
      return previous;
    }
  }
  return nullptr;
}

}  // namespace fake
