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
#include "ui/widgets/user_avatar.h"

namespace {
// The first user-perceived character, unchanged in case.
QString firstCluster(const QString& s) {
  if (s.isEmpty()) return {};
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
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
    signedIn_ = signedIn;
    text_ = text;
    update();
  }
  QString text() const { return signedIn_ ? text_ : QString(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColors& c = appColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    if (signedIn_) {
      QColor tint = QColor::fromRgba(c.accent);
      tint.setAlphaF(0.14);
      p.fillPath(circle, tint);
      UserAvatar::paintInitial(p, QRectF(rect()), text_, 12, QColor::fromRgba(c.accent));
    } else {
      p.fillPath(circle, QColor::fromRgba(c.hover));
      AppIcon::paint(p, QRectF(5.5, 5.5, 15, 15), QStringLiteral("person_outline"),
                     QColor::fromRgba(c.textMuted));
    }
  }

 private:
  bool signedIn_ = false;
  QString text_;
};

AccountCard::AccountCard(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("accountCard"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  row_ = new QHBoxLayout(this);
  row_->setSpacing(9);
  disc_ = new AccountDisc(this);
  avatar_ = new UserAvatar(QString(), 0, QString(), 26, QString(), this);
  avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
  avatar_->hide();
  texts_ = new QWidget(this);
  texts_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* col = new QVBoxLayout(texts_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(1);
  title_ = new ElidedLabel(QString(), {}, texts_);
  subtitle_ = new ElidedLabel(QString(), {}, texts_);
  title_->setExactLineHeight(1.2);
  subtitle_->setExactLineHeight(1.2);
  col->addWidget(title_);
  col->addWidget(subtitle_);
  row_->addWidget(disc_, 0, Qt::AlignVCenter);
  row_->addWidget(avatar_, 0, Qt::AlignVCenter);
  row_->addWidget(texts_, 1);
}

void AccountCard::refresh(const AppConfig& config, bool collapsed) {
  const bool signedIn = isSignedIn(config);
  const QString nickname = QString::fromStdString(config.nickname);
  const QString id = QString::fromStdString(config.cloudId);
  const bool picture = signedIn && config.avatarVersion >= 1;
  look_ = !signedIn ? Look::signedOut : picture ? Look::picture : Look::initial;

  if (picture) {
    // The avatar widget takes 1.33 × 26 with a frame; it keeps the row centred either way.
    avatar_->setData(id, config.avatarVersion, nickname, 26, QString::fromStdString(config.frame));
    avatar_->show();
    disc_->hide();
  } else {
    avatar_->hide();
    disc_->set(signedIn, nickname.isEmpty() ? QStringLiteral("?") : firstCluster(nickname));
    disc_->show();
  }

  if (signedIn) {
    title_->setText(nickname.isEmpty() ? QStringLiteral("已登录") : nickname);
    title_->setStyle({appFont(12.5, QFont::DemiBold), &AppColors::textMain});
    subtitle_->setText(id);
    subtitle_->setStyle({spacedFont(10.5, QFont::Normal, 0.8), &AppColors::textMuted});
  } else {
    title_->setText(QStringLiteral("未登录"));
    title_->setStyle({appFont(12.5, QFont::DemiBold), &AppColors::textMuted});
    subtitle_->setText(QStringLiteral("点击登录 / 注册"));
    subtitle_->setStyle({appFont(10.5), &AppColors::textMuted});
  }
  // Folded, the card shows only the avatar: its name still says who is signed in.
  setAccessibleName(title_->text() + QStringLiteral("，") + subtitle_->text());
  texts_->setVisible(!collapsed);
  const int hpad = collapsed ? 0 : 10;
  row_->setContentsMargins(hpad, 8, hpad, 8);
  row_->setAlignment(disc_, collapsed ? Qt::AlignCenter : Qt::AlignVCenter);
  row_->setAlignment(avatar_, collapsed ? Qt::AlignCenter : Qt::AlignVCenter);
  setToolTip(collapsed ? plainToolTip(signedIn ? nickname : QStringLiteral("登录 / 注册"))
                       : QString());
  update();
}

QString AccountCard::titleText() const {
  return texts_->isVisibleTo(this) ? title_->text() : QString();
}
QString AccountCard::subtitleText() const {
  return texts_->isVisibleTo(this) ? subtitle_->text() : QString();
}
QString AccountCard::discText() const {
  return disc_->isVisibleTo(this) ? disc_->text() : QString();
}

QSize AccountCard::sizeHint() const { return row_->sizeHint(); }
QSize AccountCard::minimumSizeHint() const { return QSize(0, row_->sizeHint().height()); }

void AccountCard::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void AccountCard::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void AccountCard::paintEvent(QPaintEvent*) {
  const AppColors& c = appColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 8, 8);
  if (hovered_ || isDown()) p.fillPath(path, QColor::fromRgba(c.hover));
  if (hasFocus()) {
    p.setPen(QPen(QColor::fromRgba(c.accent), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
}
