/*
 * Shows a tinted strip with an icon, a sentence and a link-like label, and calls _onTap when it is
 * activated. The mouse comes in through mouseReleaseEvent; plain Space and Enter are taken first
 * by the filter that makeActivatable installs. An empty callback is allowed: each path checks it
 * before calling.
 */
#include "ui/shell/weekly_banner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "theme/theme.h"
#include "ui/widgets/activatable.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icon_view.h"

WeeklyBanner::WeeklyBanner(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("weeklyBanner"));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(text());
  makeActivatable(this, [this] {
    if (_onTap) _onTap();
  });
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 9, 20, 9);
  row->setSpacing(9);
  row->addWidget(new IconView(QStringLiteral("insights_outlined"), 16, &AppColors::accent, this));
  row->addWidget(new ElidedLabel(QStringLiteral("本周小结已生成，看看这周的变化"),
                                 {appFont(12), &AppColors::textMain}, this),
                 1);
  row->addWidget(
      new ElidedLabel(QStringLiteral("查看 ›"), {appFont(11.5), &AppColors::accent}, this));
}

// Also the accessible name. The constructor spells the same sentence out for the visible label, so
// change both together.
QString WeeklyBanner::text() const { return QStringLiteral("本周小结已生成，看看这周的变化"); }

void WeeklyBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor tint = QColor::fromRgba(appColors().accent);
  // Replaces the accent's own alpha, so the strip is a 10% wash over whatever lies behind it.
  tint.setAlphaF(0.1);
  p.fillRect(rect(), tint);
}

void WeeklyBanner::mouseReleaseEvent(QMouseEvent* e) {
  // Acts on release and only inside the strip, so dragging off before letting go cancels the tap.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && _onTap) _onTap();
}

void WeeklyBanner::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) &&
      _onTap) {
    _onTap();
    return;
  }
  // Other keys go to the base class, which leaves them for the parent widget.
  QWidget::keyPressEvent(e);
}
