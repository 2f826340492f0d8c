#include "module_path_win32.h"

#include <vector>

namespace odrix::win32 {

std::optional<std::wstring> moduleFilePath(HMODULE module) {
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
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

}  // namespace odrix::win32
