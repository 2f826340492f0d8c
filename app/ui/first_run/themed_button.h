// The buttons of the first-run screens, painted from the theme: filled (accent with white
// text), text (accent text, tinted on hover) and outlined; optionally a glyph before the
// label, or the glyph alone.
#pragma once

#include <QPushButton>
#include <optional>

#include "ui/first_run/glyph.h"

// A push button underneath, so it takes part in default-button handling and is found as one.
class ThemedButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { filled, text, outlined };

  ThemedButton(Kind kind, const QString& text, QWidget* parent = nullptr);
  ThemedButton(Kind kind, const QString& text, Glyph glyph, QWidget* parent = nullptr);

  Kind kind() const { return kind_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  Kind kind_;
  std::optional<Glyph> glyph_;
  bool hovered_ = false;
  bool keyboardFocus_ = false;
};
