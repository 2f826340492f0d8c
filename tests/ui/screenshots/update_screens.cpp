// The update offer over a blank page: optional, so with both of its actions.
#include <QPalette>
#include <QTimer>

#include "screen_registry.h"
#include "theme/theme.h"
#include "ui/cloud/update_checker.h"
#include "ui/widgets/dialog_host.h"

namespace {

// Paints a blank page in the background colour of the theme in force and lays the dialog over it.
NIMBREL_DIALOG_SCREEN("update", [](ScreenContext&) -> QWidget* {
  auto* page = new QWidget;
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, QColor::fromRgba(appColors().bg));
  page->setPalette(pal);
  page->setAutoFillBackground(true);
  auto* dialog = new UpdateDialog(QStringLiteral("9.2.0"), QStringLiteral("/dl/nimbrel-9.2.0.exe"),
                                  QStringLiteral("修复了托盘图标在高分屏上模糊的问题。\n"
                                                 "周报新增按小时的分布。"),
                                  false);
  // Waits for the event loop, so the page has been shown at its final size before the host places
  // the dialog on it.
  QTimer::singleShot(0, page, [page, dialog] { DialogHost::show(page, dialog); });
  return page;
});

}  // namespace
