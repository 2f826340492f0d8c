// The settings page's own small controls: a card with a title, switch rows, chips,
// bordered buttons, number fields, the hint banner and the inline input that adds a
// quick counts-per-inch value. Each paints itself from the theme's colour roles.
#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QIcon>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/choice_chip.h"
#include "ui/widgets/glide.h"

class ElidedLabel;
class IconTile;
class QLabel;
class QPainter;
class QVBoxLayout;

namespace settings_parts {

// An icon by what it shows (the page's own names), in one colour.
void paintIcon(QPainter& p, const QRectF& rect, const QString& name, const QColor& color);
QPixmap iconPixmap(const QString& name, const QColor& color, int size, double dpr = 1.0);
// The same icon as a control's sign.
PaintedIcon iconSign(const QString& name);

// Lays its items out left to right and wraps to the next line, `spacing` apart both ways.
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent, int spacing = 8);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(_items.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int _arrange(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> _items;
  int _spacing;
};

// A card holding a title, an optional subtitle and the body; 14 pixels of space follow it.
class Section : public AppCard {
  Q_OBJECT
 public:
  Section(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
  QVBoxLayout* body() const { return _body; }

 private:
  void _restyle();
  ElidedLabel* _title;
  QLabel* _subtitle;
  QVBoxLayout* _body;
};

// A pill switch.
class Toggle : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Toggle(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {40, 22}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Icon in a tinted square, title over subtitle, and a switch at the end.
class SwitchRow : public QWidget {
  Q_OBJECT
 public:
  SwitchRow(const QString& icon, const QString& title, const QString& subtitle,
            std::function<void(bool)> onChanged, QWidget* parent = nullptr);
  void setValue(bool value);
  bool value() const;
  Toggle* toggle() const { return _toggle; }
  QString title() const;

 private:
  void _restyle();
  IconTile* _iconBox;
  QLabel* _title;
  QLabel* _subtitle;
  Toggle* _toggle;
};

// A rounded, bordered button of an icon and a label to tap (a plain AppButton).
AppButton* rowButton(const QString& icon, const QString& label, std::function<void()> onTap,
                     QWidget* parent = nullptr);

// A line edit that reports Enter, and losing the focus after the user typed, as
// "submitted" (Enter also gives the focus away), and Esc.
class SubmitLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit SubmitLineEdit(QWidget* parent = nullptr);

 signals:
  void submitted(const QString& text);
  void escaped();
  void focusLost();

 protected:
  void keyPressEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  bool _edited = false;
};

// A dense filled field that takes only 0-9 and ".", with an optional suffix; Enter or a
// click elsewhere submits its text.
class NumberField : public QFrame {
  Q_OBJECT
 public:
  NumberField(const QString& suffix, std::function<void(const QString&)> onSubmit,
              QWidget* parent = nullptr);
  SubmitLineEdit* edit() const { return _edit; }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject*, QEvent*) override;

 private:
  void _restyle();
  SubmitLineEdit* _edit;
  QLabel* _suffix;
};

// A tinted box with an icon and a text; no action.
class InfoBanner : public QFrame {
  Q_OBJECT
 public:
  InfoBanner(const QString& icon, const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void _restyle();
  QLabel* _icon;
  QLabel* _text;
  QString _iconName;
};

// The bordered plus chip that opens the inline input (a plain AppButton).
AppButton* addChip(std::function<void()> onTap, QWidget* parent = nullptr);

// The inline input for a new quick value: digits only, Enter commits, Esc cancels,
// losing the focus commits (through the page's focus listener).
class CpiAddField : public SubmitLineEdit {
  Q_OBJECT
 public:
  CpiAddField(std::function<void()> onCommit, std::function<void()> onCancel,
              QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace settings_parts
