/*
 * Builds a fixed note in its constructor: an icon on the left, a heading and a wrapped explanation
 * on the right, all children of the note and deleted with it.
 */
#include "ui/calibration/reference_point_note.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/widgets/icon_view.h"
#include "ui/widgets/role_label.h"

ReferencePointNote::ReferencePointNote(QWidget* parent)
    : TintBox({&AppColors::bg}, {&AppColors::border}, 10, parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  auto* icon = new IconView(QStringLiteral("center_focus"), 18, &AppColors::accent, this);
  // Aligned to the top so that the icon stays level with the heading instead of centring against
  // the tall text.
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(6);
  column->addWidget(new RoleLabel(QStringLiteral("鼠标有体积，起点终点怎么算？"),
                                  {appFont(12.5, QFont::DemiBold)}, this));
  auto* text = new RoleLabel(
      QStringLiteral("只要起点和终点用鼠标的同一个部位对齐，鼠标自身的长度就完全抵消了——因为测的是"
                     "位移之差，不是绝对位置。用左边缘也行、用后缘也行，关键是两次用同一个。\n\n"
                     "真正决定数值的是底部的光学传感器，它在移动过程中走的距离才是被计数的。而传感"
                     "器和你选的参考部位是刚性连接的，两者位移完全相同，所以不用管它在哪。\n\n"
                     "实操建议：拿一把直尺或书脊贴在鼠标一侧当导轨，让鼠标贴着它滑，既保证走直线，"
                     "也让参考部位天然固定。"),
      {appFont(12), &AppColors::textMuted}, 1.6, this);
  text->setWordWrap(true);
  column->addWidget(text);
  // The stretch gives the text column the width the icon leaves.
  row->addLayout(column, 1);
}
