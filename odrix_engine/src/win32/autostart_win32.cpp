// Autostart on Windows: the Run value "Nimbrel" under HKCU, holding the quoted path of
// the running executable and the start-minimized switch.
#include <windows.h>

#include <string>

#include "autostart_entry.h"
#include "module_path_win32.h"
#include "system_service.h"

namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kValueName = L"Nimbrel";

bool setEnabled(bool on) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool result = false;
  if (on) {
    // Never register a cut path: it would start nothing, or something else.
    const auto path = odrix::win32::moduleFilePath();
    if (path && !path->empty()) {
      const std::u16string command = odrix::runValueCommand(
          std::u16string(reinterpret_cast<const char16_t*>(path->data()), path->size()));
      const DWORD bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
      result =
          RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                         bytes) == ERROR_SUCCESS;
    }
  } else {
    const LSTATUS status = RegDeleteValueW(key, kValueName);
    result = status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  }
  RegCloseKey(key);
  return result;
}

bool isEnabled() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExW(key, kValueName, nullptr, &type, nullptr, nullptr);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_SZ;
}

constexpr odrix::AutostartBackend kBackend{&setEnabled, &isEnabled};

[[maybe_unused]] const bool kInstalled = odrix::autostartBackendSlot.install(&kBackend);

}  // namespace
