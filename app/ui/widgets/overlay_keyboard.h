// The keyboard of a window while an overlay (a dialog layer, a full-window page) covers it:
// the topmost visible overlay holds it. Focus that would go to a widget outside it (Tab past
// its last control, a focused control hidden by a change of view) comes back into it, and
// Esc pressed while the focus is outside still reaches it.
//
//   keepKeyboardIn(layer);   // once, when the overlay is made
#pragma once

class QWidget;

void keepKeyboardIn(QWidget* overlay);

// The topmost visible overlay of window, or none.
QWidget* topOverlay(QWidget* window);

// Whether w lies beneath its window's topmost overlay (neither inside it nor stacked above
// it), where no person can reach it.
bool coveredByOverlay(const QWidget* w);
