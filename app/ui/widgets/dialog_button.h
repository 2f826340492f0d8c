// The buttons of a dialog's action row: a text button in the accent (cancel, secondary) or
// a filled accent button with white text (the main action), with an optional sign (setIcon)
// before the text. Enter on a focused button clicks it.
//
//   auto* ok = new DialogButton("保存", DialogButton::Kind::filled);
//   connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
#pragma once

#include <QPushButton>

class DialogButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { text, filled };
  explicit DialogButton(const QString& text, Kind kind = Kind::text, QWidget* parent = nullptr);

  Kind kind() const { return kind_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  Kind kind_;
  bool hovered_ = false;
};
