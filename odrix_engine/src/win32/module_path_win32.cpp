/*
 * Finds module paths and handles through the Win32 loader, and loads system DLLs by full path.
 * Failure comes back as an empty optional or a null handle, so callers must test the result.
 */
#include "module_path_win32.h"

#include <vector>

namespace odrix::win32 {

std::optional<std::wstring> moduleFilePath(HMODULE module) {
  // Sizes double from 260 to 33280; the next, 66560, passes the 65536 limit and ends the search
  // with no path.
  for (DWORD size = MAX_PATH; size <= 32768 * 2; size *= 2) {
    std::vector<wchar_t> buf(size);
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetModuleFileNameW(module, buf.data(), size);
    if (n == 0) return std::nullopt;
    // A cut path fills the whole buffer (and, from Vista on, sets this error).
    if (n < size && GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::wstring(buf.data(), n);
  }
  return std::nullopt;
}

HMODULE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

HMODULE loadSystemLibrary(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  // When the buffer is too small, the call returns the size it needs.
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring path(folder, n);
  path += L"\\";
  path += name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace odrix::win32
