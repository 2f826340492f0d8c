// Whole paths of modules and system DLLs from the system folder only (Windows layer).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "win32/module_path_win32.h"

namespace {

std::wstring folderOf(const std::wstring& path) {
  return path.substr(0, path.find_last_of(L"\\/"));
}

std::wstring lower(std::wstring s) {
  CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

std::wstring systemFolder() {
  wchar_t buf[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  return std::wstring(buf, n);
}

}  // namespace

TEST(ModulePath, AModuleFromAFolderBeyond260CharactersKeepsItsWholePath) {
  const auto exe = odrix::win32::moduleFilePath();
  ASSERT_TRUE(exe);
  // A copy of the engine library far below a temporary folder: its path no longer fits
  // the 260 characters that the system cuts to without saying so.
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  // The long-path form, which lifts the 260-character limit of the file functions.
  std::wstring folder =
      L"\\\\?\\" + std::wstring(temp) + L"nimbrel-long-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  std::vector<std::wstring> made{folder};
  while (folder.size() < 330) {
    folder += L"\\" + std::wstring(40, L'd');
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      GTEST_SKIP() << "no folder beyond 260 characters here";
    made.push_back(folder);
  }
  const std::wstring dll = folder + L"\\odrix_engine.dll";
  ASSERT_TRUE(CopyFileW((folderOf(*exe) + L"\\odrix_engine.dll").c_str(), dll.c_str(), FALSE));
  HMODULE module = LoadLibraryExW(dll.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (module != nullptr) {
    const auto path = odrix::win32::moduleFilePath(module);
    ASSERT_TRUE(path);
    EXPECT_GT(path->size(), static_cast<size_t>(MAX_PATH));
    std::wstring plain = *path;
    if (plain.rfind(L"\\\\?\\", 0) == 0) plain = plain.substr(4);
    EXPECT_EQ(lower(plain), lower(dll.substr(4)));
    FreeLibrary(module);
  }
  DeleteFileW(dll.c_str());
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
  if (module == nullptr) GTEST_SKIP() << "this system loads no library from so deep a folder";
}

TEST(ModulePath, SystemLibrariesComeFromTheSystemFolderOnly) {
  // A look-alike "shcore.dll" beside the program, where a search by bare name looks first.
  const auto exe = odrix::win32::moduleFilePath();
  ASSERT_TRUE(exe);
  const std::wstring decoy = folderOf(*exe) + L"\\shcore.dll";
  ASSERT_TRUE(CopyFileW((folderOf(*exe) + L"\\odrix_engine.dll").c_str(), decoy.c_str(), FALSE));
  SetCurrentDirectoryW(folderOf(*exe).c_str());

  HMODULE shcore = odrix::win32::loadSystemLibrary(L"shcore.dll");
  ASSERT_NE(shcore, nullptr);
  const auto path = odrix::win32::moduleFilePath(shcore);
  ASSERT_TRUE(path);
  EXPECT_EQ(lower(folderOf(*path)), lower(systemFolder()));
  EXPECT_NE(GetProcAddress(shcore, "SetProcessDpiAwareness"), nullptr);
  EXPECT_EQ(GetProcAddress(shcore, "odrix_start"), nullptr) << "the look-alike was loaded";
  FreeLibrary(shcore);
  DeleteFileW(decoy.c_str());

  EXPECT_EQ(odrix::win32::loadSystemLibrary(L"no-such-library-here.dll"), nullptr);
}
