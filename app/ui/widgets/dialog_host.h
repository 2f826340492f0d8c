// Dialogs and snack bars drawn inside the main window. A dialog sits on a dimmed layer over
// the window's whole client area; it gives its result through the caller's own callback,
// never through a nested event loop.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/deadline.h"

namespace DialogHost {

// Shows `dialog` centred over the top-level window that holds `context`; the host owns it
// from now on. A click on the layer outside the dialog (or Esc) closes it and calls
// `onDismiss`, unless `dismissible` is false.
void show(QWidget* context, QWidget* dialog, std::function<void()> onDismiss = {},
          bool dismissible = true);

// Closes a shown dialog without calling its dismiss callback: the caller closes it with
// its own result. Safe to call twice or on a dialog already gone.
void close(QWidget* dialog);

// Whether a click outside (or Esc) may close a shown dialog from now on.
void setDismissible(QWidget* dialog, bool dismissible);

// The dialogs shown now over the window of `context`, the newest last (for tests).
QList<QWidget*> openDialogs(QWidget* context);

}  // namespace DialogHost

// How one kind of snack bar looks: each caller gives its own width and type size. The
// width is never more than the window less 24 px on either side.
struct SnackBarLook {
  int width = 560;
  double textSize = 14;
  // A sign before the text (its name in the icon set), `signSize` square, `signGap` from it.
  QString sign{};
  std::optional<QColor> signColor{};
  double signSize = 18;
  int signGap = 10;
};

// A floating snack bar at the bottom of the window that holds `context`, for `durationMs`.
// A newer snack bar replaces the one shown.
void showSnackBar(QWidget* context, const QString& text, int durationMs = 4000,
                  const SnackBarLook& look = {});

// The text of the snack bar shown now over the window of `context`, or "" (for tests).
QString currentSnackBarText(QWidget* context);
// The snack bar shown now over the window of `context`, or null (for tests).
QWidget* currentSnackBar(QWidget* context);

// The clock on which the snack bars shown later over `window` run out; empty: real timers.
// A test holds it so that a snack bar is still there when the test reads it, however long
// the machine took to get there, and runs it on to see the bar go.
void setSnackBarDeadlines(QWidget* window, DeadlineFactory deadlines);
