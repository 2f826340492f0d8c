#include "ui/calibration/step_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "theme.h"
#include "ui/widgets/role_label.h"

namespace {
// The step's number in white on a small accent square.
class NumberChip : public QWidget {
 public:
  NumberChip(int number, QWidget* parent) : QWidget(parent), _text(QString::number(number)) {
    setFixedSize(22, 22);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(appColors().accent));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    p.setPen(QColor::fromRgba(kOnAccent));
    p.setFont(appFont(12, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, _text);
  }

 private:
  QString _text;
};
}  // namespace

StepCard::StepCard(int number, const QString& title, QWidget* parent)
    : AppCard(QMargins(18, 16, 18, 18), false, parent) {
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(new NumberChip(number, this));
  header->addWidget(new RoleLabel(title, {appFont(13.5, QFont::DemiBold)}, this));
  header->addStretch(1);
  contentLayout()->addLayout(header);
  contentLayout()->addSpacing(12);
  _body = new QVBoxLayout;
  _body->setSpacing(12);
  contentLayout()->addLayout(_body);
}
