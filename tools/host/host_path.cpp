/*
 * Turns command-line paths into Windows paths. Absolute Unix paths go to Wine's kernel32 export
 * when it is present; everything else is converted byte for byte through the ANSI code page.
 * narrowHostPath turns the result back into that code page.
 */
#include "tools/host/host_path.h"

#include <windows.h>

namespace tarvi::host {
namespace {

// The first call measures, with the terminating null counted in length, and the second fills; the
// resize then drops that null. An empty string gives length 1 and an empty result.
std::wstring widen(const std::string& text) {
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length) - 1);
  return wide;
}

std::string narrow(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr,
                                         0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), length, nullptr,
                      nullptr);
  out.resize(static_cast<std::size_t>(length) - 1);
  return out;
}

}  // namespace

std::filesystem::path hostPath(const std::string& path) {
  // Wine's own kernel32 export; it allocates the result on the process heap.
  using DosFileName = WCHAR*(CDECL*)(const char*);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto toDos = kernel ? reinterpret_cast<DosFileName>(reinterpret_cast<void*>(
                            GetProcAddress(kernel, "wine_get_dos_file_name")))
                      : nullptr;
  // Only paths starting with '/' go to Wine; where kernel32 has no such export, GetProcAddress
  // yields null and the plain conversion below is used.
  if (!path.empty() && path[0] == '/' && toDos != nullptr) {
    if (WCHAR* dos = toDos(path.c_str())) {
      std::filesystem::path converted(dos);
      HeapFree(GetProcessHeap(), 0, dos);
      return converted;
    }
  }
  return std::filesystem::path(widen(path));
}

std::string narrowHostPath(const std::string& path) {
  return narrow(hostPath(path).wstring());
}

}  // namespace tarvi::host
