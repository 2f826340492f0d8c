// The keyboard's focus ring of every painted control: 2 px in the main text colour along
// the control's edge. While it shows, a control with a fill draws its body kFocusGap inside
// it, so the ring stands clear of the fill with the background between: the ring is at
// least 3:1 against the card, and the gap at least 3:1 against the accent fill, in every
// colour set. Shown for focus that came by Tab or Backtab, never after a click.
//
//   void focusInEvent(QFocusEvent* e) { _ring = showsFocusRing(e->reason()); ... }
//   if (_ring && hasFocus()) paintFocusRing(p, QRectF(rect()), radius);
#pragma once

#include <QRectF>
#include <QRgb>
#include <Qt>

#include "theme/theme.h"

class QPainter;
class QWidget;

inline constexpr double kFocusRingWidth = 2;
inline constexpr double kFocusGap = 3;

// Whether focus given for this reason shows the ring.
inline bool showsFocusRing(Qt::FocusReason reason) {
  return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

inline QRgb focusRingColor(const AppColors& c) { return c.textMain; }

// The ring along the inside of edge, its corners of radius.
void paintFocusRing(QPainter& p, const QRectF& edge, double radius);

// Tab on a window whose only stop holds the focus already leaves it there: that stop shows
// its ring then too, as if Tab had just brought it. Once per application.
void watchTabOnALoneStop();

// For a painted control that draws no ring itself: the ring is drawn over what it paints,
// along its edge, while the focus came by Tab or Backtab.
void keepFocusRing(QWidget* control, double radius);

// Where a control's fill goes while the ring shows.
inline QRectF insideFocusRing(const QRectF& edge) {
  return edge.adjusted(kFocusGap, kFocusGap, -kFocusGap, -kFocusGap);
}
