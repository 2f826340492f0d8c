// The main window shell: signed in with the cloud on (badges, Sunday banner) and signed
// out, each expanded and collapsed.
#include <QTimer>

#include "data/store.h"
#include "screen_registry.h"
#include "support/config_door.h"
#include "ui/app_root/page_factory.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/cloud_hooks.h"
#include "ui/shell/sidebar_button.h"

namespace {

// Builds the main window on the fixture store, signed in or out, opened at the given section. The
// configuration and the cloud hooks are set before the shell is constructed, so it starts from
// them.
QWidget* shell(ScreenContext& ctx, bool signedIn, NavSection section) {
  AppConfig& cfg = fixtureConfig(*ctx.store);
  cfg.cloudEnabled = signedIn;
  cfg.cloudToken = signedIn ? "fixture-token" : "";
  cfg.weeklyNoticeSunday = "";
  auto& hooks = shellCloudHooks();
  // Both counts are answered at once without any request, so the badges show the same 7 and 120 in
  // each shot.
  hooks.unreadNotifications = [](QString) -> QCoro::Task<std::optional<int>> { co_return 7; };
  hooks.unreadMessages = [](QString) -> QCoro::Task<std::optional<int>> { co_return 120; };
  ShellArgs args;
  args.buildPage = &buildPage;
  args.store = ctx.store;
  args.themeMode = ctx.brightness == AppBrightness::dark ? ThemeMode::dark : ThemeMode::light;
  args.palette = ctx.palette;
  args.initialSection = section;
  auto* s = new AppShell(args);
  // Uses the shell's own button, so the collapsed shot goes through the same code as a user's
  // click.
  if (ctx.collapsed) s->collapseButton()->click();
  return s;
}

NIMBREL_COLLAPSIBLE_SCREEN("shell", QSize(1100, 720), [](ScreenContext& ctx) {
  return shell(ctx, true, NavSection::overview);
});
NIMBREL_COLLAPSIBLE_SCREEN("shell-signed-out", QSize(1100, 720), [](ScreenContext& ctx) {
  return shell(ctx, false, NavSection::settings);
});

}  // namespace
