// The buttons of a dialog's action row: a text button in the accent (cancel, secondary) or
// a filled accent button with white text (the main action), or a tonal one (soft accent
// fill, accent text), with an optional sign (setIcon) before the text. A tone replaces the
// accent (a red for destructive actions). While busy a filled button shows a small white
// spinner in place of its text. Enter on a focused button clicks it.
//
//   auto* ok = new DialogButton("保存", DialogButton::Kind::filled);
//   connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
#pragma once

#include <QPushButton>
#include <optional>

class DialogButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { text, filled, tonal };
  explicit DialogButton(const QString& text, Kind kind = Kind::text, QWidget* parent = nullptr);

  Kind kind() const { return kind_; }
  void setTone(std::optional<QRgb> tone);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  Kind kind_;
  bool hovered_ = false;
  std::optional<QRgb> tone_;
  bool busy_ = false;
  int spin_ = 0;
  class QTimer* spinner_ = nullptr;
};
