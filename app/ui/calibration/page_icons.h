// Icons of the calibration and about pages that the shared set does not have, drawn in
// the same style (24-unit view box, 1.8 stroke in "currentColor"). pageIcon takes a shared
// icon when one of that name exists, else one of these.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <optional>

#include "theme.h"
#include "ui/widgets/painted_icon.h"

QPixmap pageIcon(const QString& name, const QColor& color, double size, double dpr = 1.0);
// The same picture as a control's sign, drawn in the control's colour.
PaintedIcon pageSign(const QString& name);
// True when the name draws something (a shared icon or one of these).
bool pageIconExists(const QString& name);

// One icon at a fixed size in a colour role, or a fixed colour.
class PageIconView : public QWidget {
  Q_OBJECT
 public:
  PageIconView(const QString& name, double size, QRgb AppColors::*role = &AppColors::textMuted,
               QWidget* parent = nullptr);
  QString name() const { return _name; }
  void setName(const QString& name);
  void setRole(QRgb AppColors::*role);
  void setFixedColor(std::optional<QColor> color);
  QColor color() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString _name;
  double _size;
  QRgb AppColors::*_role;
  std::optional<QColor> _fixed;
};
