// Building a page in two steps: what its first frame shows at once, the rest right after
// that frame, so a click shows its page within a frame however long the page is.
#pragma once

#include <QWidget>
#include <functional>

// Runs `rest` once, at the turn of the event loop after `page` first painted; at the next
// turn already when the page is not shown, and after 250 ms at the latest (a window that
// does not paint, say minimised, still gets its whole page). Nothing runs once the page
// is gone.
void afterFirstPaint(QWidget* page, std::function<void()> rest);

// The last widget that takes focus among root's descendants in the focus chain (root
// itself when none does).
QWidget* lastFocusableIn(QWidget* root);

// Moves the focusable descendants of `part`, made after the rest of its page, right
// behind `last` in the focus chain, in their own order, as if made with the page; returns
// the new last of them (`last` when part has none).
QWidget* chainAfter(QWidget* last, QWidget* part);
