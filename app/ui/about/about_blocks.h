// The blocks the about page is built of: its centred column, texts, the logo tile, the
// contact link, the tappable card and the section and entry blocks of its cards.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "theme/theme.h"
#include "ui/widgets/accent_square.h"
#include "ui/widgets/app_card.h"

class QGraphicsDropShadowEffect;
class QScrollArea;
class QVBoxLayout;
class RoleLabel;

namespace about_blocks {

// The about page's column is centred and at most this wide.
inline constexpr int kAboutColumnWidth = 560;

// A wrapping text in the given colour role.
RoleLabel* paragraph(const QString& text, double px, QWidget* parent, double lineHeight,
                     QRgb AppColors::*role = &AppColors::textMuted);

// A scrolling page column, centred and at most kAboutColumnWidth wide; the column's layout
// is returned.
QVBoxLayout* centredColumn(QScrollArea* scroll, QMargins margins);

// A card's block: an accent icon and a title over its lines, as paragraphs or bullets.
QWidget* aboutSection(const QString& icon, const QStringList& lines, const QString& title,
                      QWidget* parent, bool bullets = false);
// An entry row: an icon tile, a title over a subtitle, and what trails it when given.
QWidget* aboutEntry(const QString& icon, const QString& subtitle, const QString& title,
                    QWidget* parent, QWidget* trailing = nullptr);

// The accent tile with the line-chart mark at the top of the about tab.
class LogoTile : public AccentSquare {
 public:
  explicit LogoTile(QWidget* parent);

 private:
  void recolour();
  QGraphicsDropShadowEffect* _glow;
};

// The contact address: accent text with an accent underline at 45 %, hand cursor.
class MailLink : public QWidget {
 public:
  MailLink(const QString& address, std::function<void()> onTap, QWidget* parent);
  QString text() const { return _text; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString _text;
  std::function<void()> _onTap;
};

// A card that reacts to a tap anywhere on it.
class TapCard : public AppCard {
 public:
  TapCard(std::function<void()> onTap, QWidget* parent);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::function<void()> _onTap;
};

}  // namespace about_blocks
