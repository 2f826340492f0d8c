// One icon in a colour role, drawn at a fixed logical size: a name of our set (see
// app_icon.h) or any painted sign (a first-run glyph).
//
//   auto* i = new IconView("schedule_outlined", 16, &AppColors::accent);
//   i->setRole(&AppColors::textMuted);   // on a rebuild
#pragma once

#include <QWidget>
#include <optional>

#include "theme/theme.h"
#include "ui/widgets/painted_icon.h"

class IconView : public QWidget {
  Q_OBJECT
 public:
  IconView(const QString& name, double size, QRgb AppColors::*role = &AppColors::textMuted,
           QWidget* parent = nullptr);
  IconView(PaintedIcon icon, double size, QRgb AppColors::*role = &AppColors::textMuted,
           QWidget* parent = nullptr);

  // The name of the set's icon shown; empty for a painted sign.
  QString name() const { return _name; }
  void setName(const QString& name);
  void setIcon(PaintedIcon icon);
  void setRole(QRgb AppColors::*role);
  // A fixed colour in place of the role (white on the accent).
  void setFixedColor(std::optional<QColor> color);
  QColor color() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString _name;
  PaintedIcon _icon;
  double _size;
  QRgb AppColors::*_role;
  std::optional<QColor> _fixed;
};
