// The circular picture of an account: the uploaded picture when the account has one (loaded
// from avatarUrl, decoded at twice the diameter, cached by address), otherwise — and while
// a load fails — the upper-cased first user-perceived character of the name ("?" when
// empty) on a disc of the accent at alpha 0.14. A worn frame makes the avatar a square of
// 1.33 × the diameter with the disc centred and the frame picture over it; only frame ids
// compiled into the resources draw (any other id draws nothing in the frame's place).
//
//   auto* a = new UserAvatar(config.cloudId, config.avatarVersion, nickname, 26, config.frame);
//   a->setData(id, version, name, 26, frame);   // in refresh()
#pragma once

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <optional>

class QPainter;

class UserAvatar : public QWidget {
  Q_OBJECT
 public:
  UserAvatar(const QString& userId, int avatarVersion, const QString& name, double size,
             const QString& frame, QWidget* parent = nullptr);

  void setData(const QString& userId, int avatarVersion, const QString& name, double size,
               const QString& frame);

  // What is shown.
  enum class Look { initial, loading, picture };
  Look look() const;
  QString initial() const { return initialOf(_name); }
  std::optional<QUrl> address() const { return _url; }
  // The side of the square the avatar takes: size, or 1.33 × size with a frame.
  double boxSide() const;
  // The frame picture drawn, or "" when none (no frame, or an unknown id).
  QString framePicture() const { return frameResource(_frame); }

  // The first grapheme cluster of name, upper-cased; "?" for an empty name.
  static QString initialOf(const QString& name);
  // Draws an initial centred in `disc` at `px`, smaller when its glyph (a wide emoji, a
  // cluster of several) would not fit inside the circle.
  static void paintInitial(QPainter& p, const QRectF& disc, const QString& initial, double px,
                           const QColor& color);
  // The resource path of a shipped frame, or "" for any other id.
  static QString frameResource(const QString& frameId);
  static QStringList knownFrames();
  // Draws an avatar of diameter size centred in box (as the widget does): picture when not
  // null, else the initial disc when showInitial (nothing while a picture loads), then the
  // frame. For lists that paint their rows without a widget per row.
  static void paintAvatar(QPainter& p, const QRectF& box, double size, const QString& name,
                          const QImage& picture, bool showInitial, const QString& frame);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void startLoad();
  int decodeWidth() const;

  QString _userId;
  int _version = 0;
  QString _name;
  double _size = 26;
  QString _frame;
  std::optional<QUrl> _url;
  QImage _image;
  bool _failed = false;
};
