// The bordered card every page section sits in: background `card`, a 1 px `border`, corner
// radius 12, inner spacing `padding`. A hoverable card fades (150 ms, linear) to a border of
// `textMuted` at alpha 0.5 and a soft shadow while the pointer is over it.
//
//   auto* card = new AppCard(QMargins(16, 16, 16, 16), /*hoverable=*/false, parent);
//   card->contentLayout()->addWidget(title);    // a QVBoxLayout inside the padding
//   card->setChild(widget);                     // or one child that fills it
#pragma once

#include <QMargins>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>
class QGraphicsDropShadowEffect;

class AppCard : public QWidget {
  Q_OBJECT
 public:
  explicit AppCard(QMargins padding = QMargins(16, 16, 16, 16), bool hoverable = false,
                   QWidget* parent = nullptr);

  QVBoxLayout* contentLayout() const { return _layout; }
  // Puts child in the card (the card owns it); a previous child set this way is deleted.
  void setChild(QWidget* child);
  QWidget* child() const { return _child; }
  void setPadding(QMargins padding);
  QMargins padding() const { return _layout->contentsMargins(); }

  bool hoverable() const { return _hoverable; }
  bool isHovered() const { return _hovered; }
  // 0 = resting look, 1 = hovered look; in between while fading.
  double hoverAmount() const;
  QVariantAnimation* hoverAnimation() const { return _hoverAnim; }

  // The colours the card draws with now (for tests and for cards that paint more).
  QColor borderColor() const;
  double shadowAlpha() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void setHovered(bool on);
  void applyShadow();

  QVBoxLayout* _layout;
  QPointer<QWidget> _child;
  bool _hoverable;
  bool _hovered = false;
  QVariantAnimation* _hoverAnim = nullptr;
  QPointer<QGraphicsDropShadowEffect> _shadow;
};
