/*
 * Lays out a card's header and an empty body column in the constructor; callers fill the column
 * later through body().
 */
#include "ui/calibration/step_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "theme/theme.h"
#include "ui/widgets/accent_square.h"
#include "ui/widgets/role_label.h"

StepCard::StepCard(int number, const QString& title, QWidget* parent)
    : AppCard(QMargins(18, 16, 18, 18), false, parent) {
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  // The step's number in white on a small accent square.
  header->addWidget(
      new AccentSquare(22, 6, QString::number(number), appFont(12, QFont::Bold), this));
  header->addWidget(new RoleLabel(title, {appFont(13.5, QFont::DemiBold)}, this));
  // Takes up the spare width, so the square and the title stay together on the left.
  header->addStretch(1);
  contentLayout()->addLayout(header);
  contentLayout()->addSpacing(12);
  // The card's layout owns this column once addLayout has taken it.
  _body = new QVBoxLayout;
  _body->setSpacing(12);
  contentLayout()->addLayout(_body);
}
