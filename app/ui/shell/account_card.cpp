/*
 * Shows the account as one button with a disc or picture and two lines of text. refresh() turns
 * the config into one of three looks: signed out, signed in with an initial, or signed in with a
 * picture. The disc and the avatar share the same place in the row, and refresh() shows one and
 * hides the other. The child widgets let mouse events through, so hover and clicks belong to the
 * button, which paints only the background itself.
 */
#include "ui/shell/account_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include "data/cloud.h"
#include "data/models.h"
#include "theme/theme.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/user_avatar.h"

namespace {
// The first user-perceived character, unchanged in case.
QString firstCluster(const QString& s) {
  if (s.isEmpty()) return {};
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
  // An "e" followed by a combining accent is two code units but one cluster, so both are kept
  // where left(1) would lose the accent. If no boundary is found the whole string is returned.
  const qsizetype end = f.toNextBoundary();
  return s.left(end > 0 ? end : s.size());
}
}  // namespace

// The 26 px disc used without a picture.
class AccountDisc : public QWidget {
 public:
  explicit AccountDisc(QWidget* parent) : QWidget(parent) {
    setFixedSize(26, 26);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void set(bool signedIn, const QString& text) {
    // Equal input causes no repaint, so refresh() can call this freely.
    if (signedIn == _signedIn && text == _text) return;
    _signedIn = signedIn;
    _text = text;
    update();
  }
  // Signed out the disc paints an icon, so no text is reported even if one was passed in.
  QString text() const { return _signedIn ? _text : QString(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColors& c = appColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    if (_signedIn) {
      QColor tint = QColor::fromRgba(c.accent);
      tint.setAlphaF(0.14);
      p.fillPath(circle, tint);
      UserAvatar::paintInitial(p, QRectF(rect()), _text, 12, QColor::fromRgba(c.accent));
    } else {
      p.fillPath(circle, QColor::fromRgba(c.hover));
      // The 15 px icon is centred in the 26 px disc: (26 - 15) / 2 = 5.5.
      AppIcon::paint(p, QRectF(5.5, 5.5, 15, 15), QStringLiteral("person_outline"),
                     QColor::fromRgba(c.textMuted));
    }
  }

 private:
  bool _signedIn = false;
  QString _text;
};

AccountCard::AccountCard(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("accountCard"));
  setCursor(Qt::PointingHandCursor);
  // The card takes focus from the Tab key but not from a click.
  setFocusPolicy(Qt::TabFocus);
  keepFocusRing(this, 8);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  _row = new QHBoxLayout(this);
  _row->setSpacing(9);
  _disc = new AccountDisc(this);
  _avatar = new UserAvatar(QString(), 0, QString(), 26, QString(), this);
  _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  _avatar->hide();
  _texts = new QWidget(this);
  _texts->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* col = new QVBoxLayout(_texts);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(1);
  _title = new ElidedLabel(QString(), {}, _texts);
  _subtitle = new ElidedLabel(QString(), {}, _texts);
  _title->setExactLineHeight(1.2);
  _subtitle->setExactLineHeight(1.2);
  col->addWidget(_title);
  col->addWidget(_subtitle);
  _row->addWidget(_disc, 0, Qt::AlignVCenter);
  _row->addWidget(_avatar, 0, Qt::AlignVCenter);
  // The stretch gives the texts all the width that the disc or picture leaves.
  _row->addWidget(_texts, 1);
}

// Sets every part that depends on the sign-in state or the folding, so it can be called in any
// state and needs no earlier look to be undone.
void AccountCard::refresh(const AppConfig& config, bool collapsed) {
  const bool signedIn = isSignedIn(config);
  const QString nickname = QString::fromStdString(config.nickname);
  const QString id = QString::fromStdString(config.cloudId);
  // Both conditions count: a stored avatarVersion of 3 still gives the plain disc while signed
  // out, and version 0 gives the initial while signed in.
  const bool picture = signedIn && config.avatarVersion >= 1;
  _look = !signedIn ? Look::signedOut : picture ? Look::picture : Look::initial;

  if (picture) {
    // The avatar widget takes 1.33 × 26 with a frame; it keeps the row centred either way.
    _avatar->setData(id, config.avatarVersion, nickname, 26, QString::fromStdString(config.frame));
    _avatar->show();
    _disc->hide();
  } else {
    _avatar->hide();
    // The question mark is drawn only for a signed-in user without a nickname; signed out, the
    // disc ignores the text.
    _disc->set(signedIn, nickname.isEmpty() ? QStringLiteral("?") : firstCluster(nickname));
    _disc->show();
  }

  if (signedIn) {
    _title->setText(nickname.isEmpty() ? QStringLiteral("已登录") : nickname);
    _title->setStyle({appFont(12.5, QFont::DemiBold), &AppColors::textMain});
    _subtitle->setText(id);
    _subtitle->setStyle({spacedFont(10.5, QFont::Normal, 0.8), &AppColors::textMuted});
  } else {
    _title->setText(QStringLiteral("未登录"));
    _title->setStyle({appFont(12.5, QFont::DemiBold), &AppColors::textMuted});
    _subtitle->setText(QStringLiteral("点击登录 / 注册"));
    _subtitle->setStyle({appFont(10.5), &AppColors::textMuted});
  }
  // Folded, the card shows only the avatar: its name still says who is signed in.
  setAccessibleName(_title->text() + QStringLiteral("，") + _subtitle->text());
  _texts->setVisible(!collapsed);
  // Folded, the side margins go and the disc or picture is centred; unfolded, it sits at the left
  // beside the texts.
  const int hpad = collapsed ? 0 : 10;
  _row->setContentsMargins(hpad, 8, hpad, 8);
  _row->setAlignment(_disc, collapsed ? Qt::AlignCenter : Qt::AlignVCenter);
  _row->setAlignment(_avatar, collapsed ? Qt::AlignCenter : Qt::AlignVCenter);
  // Unfolded, the texts are there to read, so an earlier tooltip is cleared.
  setToolTip(collapsed ? plainToolTip(signedIn ? nickname : QStringLiteral("登录 / 注册"))
                       : QString());
  // The card itself paints only its hover, which repaints on its own.
}

QString AccountCard::titleText() const {
  // isVisibleTo() asks about visibility within the card, so the answer is right even before the
  // window is shown. Folded, the result is empty.
  return _texts->isVisibleTo(this) ? _title->text() : QString();
}
QString AccountCard::subtitleText() const {
  return _texts->isVisibleTo(this) ? _subtitle->text() : QString();
}
QString AccountCard::discText() const {
  return _disc->isVisibleTo(this) ? _disc->text() : QString();
}

QSize AccountCard::sizeHint() const { return _row->sizeHint(); }
// A minimum width of 0 lets the parent make the card narrower than its texts, while the height
// still fits the row.
QSize AccountCard::minimumSizeHint() const { return QSize(0, _row->sizeHint().height()); }

void AccountCard::enterEvent(QEnterEvent* e) {
  _hovered = true;
  update();
  QAbstractButton::enterEvent(e);
}

void AccountCard::leaveEvent(QEvent* e) {
  _hovered = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void AccountCard::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 8, 8);
  // isDown() keeps the highlight for a press from the keyboard, when the mouse is not over the
  // card.
  if (_hovered || isDown()) p.fillPath(path, QColor::fromRgba(c.hover));
}
