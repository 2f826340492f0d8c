// One icon of our set (see app_icon.h) in a colour role, drawn at a fixed logical size.
//
//   auto* i = new IconView("schedule_outlined", 16, &AppColors::accent);
//   i->setRole(&AppColors::textMuted);   // on a rebuild
#pragma once

#include <QWidget>
#include <optional>

#include "theme/theme.h"

class IconView : public QWidget {
  Q_OBJECT
 public:
  IconView(const QString& name, double size, QRgb AppColors::*role = &AppColors::textMuted,
           QWidget* parent = nullptr);

  QString name() const { return name_; }
  void setName(const QString& name);
  void setRole(QRgb AppColors::*role);
  // A fixed colour in place of the role (white on the accent).
  void setFixedColor(std::optional<QColor> color);
  QColor color() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString name_;
  double size_;
  QRgb AppColors::*role_;
  std::optional<QColor> fixed_;
};
