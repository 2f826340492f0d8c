// Paths of the running program, read whole.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace odrix::win32 {

// The full path of a module's file (null: the executable). The system cuts a path that
// does not fit its buffer without saying so in the result, so the buffer grows until it
// fits; none when the path cannot be read.
std::optional<std::wstring> moduleFilePath(HMODULE module = nullptr);

// The handle of this library.
HMODULE thisModule();

// A system DLL looked up by name, from the system folder only: never from the
// application folder or the current directory, where anyone could put one.
HMODULE loadSystemLibrary(const wchar_t* name);

}  // namespace odrix::win32
