// Screens for tools/screenshots.sh. To add one, put a .cpp file in this folder with
//
//   NIMBREL_SCREEN("overview", {1100, 720}, [](ScreenContext& ctx) -> QWidget* {
//     return new OverviewPage(ctx.store, nullptr, {}, 0);
//   });
//
// The program calls the function once per colour set (classic and green, light and dark)
// and, for screens that ask for it, once more with the sidebar collapsed; it shows the
// widget offscreen at the size given, lets animations finish, and writes
// build/screenshots/<name>-<palette>-<light|dark>[-collapsed].png. A dialog registered
// with NIMBREL_DIALOG_SCREEN is shot at the window's default size and again at its
// minimum size (…-min.png).
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "theme/theme.h"

class OdrixStore;

struct ScreenContext {
  OdrixStore* store = nullptr;  // on the fixture data folder: 120 days of varied records
  AppPalette palette = AppPalette::classic;
  AppBrightness brightness = AppBrightness::light;
  bool collapsed = false;  // the sidebar variant, for screens that show the shell
  QString name;
};

using ScreenFactory = std::function<QWidget*(ScreenContext&)>;

struct ScreenEntry {
  QString name;
  QSize size;
  ScreenFactory make;
  bool collapsible = false;  // also shot with the sidebar collapsed
  bool dialog = false;       // a dialog: shot at the window's default and minimum size
};

// A screen shot at the size its widget gives itself (a chooser as it opens).
inline constexpr QSize kOwnSize;

// The main window's default and minimum size, where every dialog is shot.
inline constexpr QSize kDefaultWindow(1100, 720);
inline constexpr QSize kMinimumWindow(860, 560);

std::vector<ScreenEntry>& screenRegistry();

struct ScreenRegistration {
  ScreenRegistration(const char* name, QSize size, ScreenFactory make, bool collapsible = false,
                     bool dialog = false) {
    screenRegistry().push_back(
        {QString::fromUtf8(name), size, std::move(make), collapsible, dialog});
  }
};

#define NIMBREL_SCREEN_CAT2(a, b) a##b
#define NIMBREL_SCREEN_CAT(a, b) NIMBREL_SCREEN_CAT2(a, b)
#define NIMBREL_SCREEN(name, size, ...)                                                   \
  static ScreenRegistration NIMBREL_SCREEN_CAT(screenRegistration_, __LINE__)(name, size, \
                                                                              __VA_ARGS__)
#define NIMBREL_COLLAPSIBLE_SCREEN(name, size, ...)                                       \
  static ScreenRegistration NIMBREL_SCREEN_CAT(screenRegistration_, __LINE__)(name, size, \
                                                                              __VA_ARGS__, true)
// A dialog over a window: shot at kDefaultWindow as <name>-… and at kMinimumWindow as
// <name>-…-min.
#define NIMBREL_DIALOG_SCREEN(name, ...)                                       \
  static ScreenRegistration NIMBREL_SCREEN_CAT(screenRegistration_, __LINE__)( \
      name, kDefaultWindow, __VA_ARGS__, false, true)
