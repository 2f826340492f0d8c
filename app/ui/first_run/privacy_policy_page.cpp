/*
 * Shows a privacy policy as a scrolling column of cards and can open it over a whole window. The
 * text comes from the policy functions, so the cards follow whatever sections, paragraphs and
 * bullets those return. The constructor builds everything once: the header, then the sections in
 * their given order, then a card about the online version whose form depends on the address. The
 * static open wraps a new page in a route and waits until that route is finished.
 */
#include "ui/first_run/privacy_policy_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "data/app_links.h"
#include "data/privacy_policy.h"
#include "theme/theme.h"
#include "ui/first_run/glyph.h"
#include "ui/open_external_link.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/full_window_route.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/page_scroll.h"
#include "ui/widgets/role_label.h"

namespace {

// The small round dot before a bullet, in the muted colour.
class BulletDot : public QWidget {
 public:
  // As tall as a line of text, so that a dot aligned to the top of its row sits level with the
  // bullet's first line, however many lines follow.
  BulletDot(int lineHeight, QWidget* parent) : QWidget(parent) { setFixedSize(4, lineHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = QColor::fromRgba(appColors().textMuted);
    c.setAlphaF(0.65);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Centres the dot of 4 pixels in the height: with a line height of 20 the top is 20 / 2 - 2 =
    // 8 and the dot covers 8 to 12.
    p.drawEllipse(QRectF(0, height() / 2.0 - 2, 4, 4));
  }
};

RoleLabel* bodyText(const QString& text, QWidget* parent) {
  auto* label = new RoleLabel(text, {appFont(14), &AppColors::textMain}, parent);
  label->setWordWrap(true);
  // Lets readers select and copy the text with the mouse, the online address included.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// The header card: the title, the version line and the summary.
QWidget* headerCard(QWidget* column) {
  auto* head = new AppCard(QMargins(20, 18, 20, 18), false, column);
  head->setObjectName(QStringLiteral("policyHeaderCard"));
  auto* headTitle = new RoleLabel(QStringLiteral("Nimbrel · 隐私政策"),
                                  {appFont(20, QFont::Bold), &AppColors::textMain}, head);
  head->contentLayout()->addWidget(headTitle);
  head->contentLayout()->addSpacing(4);
  head->contentLayout()->addWidget(
      new RoleLabel(policyVersionLine(), {appFont(12.5), &AppColors::textMuted}, head));
  head->contentLayout()->addSpacing(12);
  // These rows are made here, not by a shared helper, because their labels come from bodyText and
  // so can be selected.
  for (const QString& point : policySummaryPoints()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconView(glyphSign(Glyph::shield), 18, &AppColors::accent, head), 0,
                   Qt::AlignTop);
    auto* label = bodyText(point, head);
    label->setObjectName(QStringLiteral("policySummaryPoint"));
    row->addWidget(label, 1);
    head->contentLayout()->addLayout(row);
    head->contentLayout()->addSpacing(6);
  }
  return head;
}

// One section's card: paragraphs first, then bullets.
QWidget* sectionCard(const PolicySection& section, QWidget* column) {
  // Measured with the font size that bodyText uses; if one changes the other has to follow, or the
  // dots drift off the first line.
  const int lineHeight = QFontMetrics(appFont(14)).height();
  auto* card = new AppCard(QMargins(20, 16, 20, 16), false, column);
  card->setObjectName(QStringLiteral("policySectionCard"));
  auto* title =
      new RoleLabel(section.title, {appFont(15.5, QFont::Bold), &AppColors::textMain}, card);
  title->setObjectName(QStringLiteral("policySectionTitle"));
  title->setWordWrap(true);
  card->contentLayout()->addWidget(title);
  card->contentLayout()->addSpacing(8);
  // Either list may be empty: its loop then adds nothing and the card holds just the title and the
  // other list.
  for (const QString& text : section.paragraphs) {
    auto* label = bodyText(text, card);
    label->setObjectName(QStringLiteral("policyParagraph"));
    card->contentLayout()->addWidget(label);
    card->contentLayout()->addSpacing(6);
  }
  for (const QString& text : section.bullets) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new BulletDot(lineHeight, card), 0, Qt::AlignTop);
    auto* label = bodyText(text, card);
    label->setObjectName(QStringLiteral("policyBullet"));
    row->addWidget(label, 1);
    card->contentLayout()->addLayout(row);
    card->contentLayout()->addSpacing(6);
  }
  return card;
}

}  // namespace

// Takes the address from the app's links; the other constructor does all the building and accepts
// any address, an empty one included.
PrivacyPolicyPage::PrivacyPolicyPage(QWidget* parent)
    : PrivacyPolicyPage(AppLinks::privacyPolicyUrl(), parent) {}

// The address is stored before the body runs because _onlineCard reads it while the cards are
// being built. It is not read again until the button is clicked.
PrivacyPolicyPage::PrivacyPolicyPage(const QString& onlineAddress, QWidget* parent)
    : QWidget(parent), _onlineAddress(onlineAddress) {
  setObjectName(QStringLiteral("privacyPolicyPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("policyScroll"));
  setUpPageScroll(scroll);
  outer->addWidget(scroll);

  // Created without a parent because setWidget hands it to the scroll area, which then owns it.
  auto* canvas = new QWidget;
  canvas->setAutoFillBackground(false);
  scroll->setWidget(canvas);
  auto* centre = new QHBoxLayout(canvas);
  centre->setContentsMargins(24, 20, 24, 28);
  auto* column = new QWidget(canvas);
  column->setObjectName(QStringLiteral("policyColumn"));
  column->setMaximumWidth(760);
  // Aligned to the top, so a policy shorter than the window does not stretch its cards. The width
  // still grows, up to 760.
  centre->addWidget(column, 1, Qt::AlignTop);
  auto* list = new QVBoxLayout(column);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(12);

  list->addWidget(headerCard(column));
  for (const PolicySection& section : policySections())
    list->addWidget(sectionCard(section, column));
  list->addWidget(_onlineCard(column));
}

// With an address the card shows it and a button to open it; without one it says that this page is
// the text that counts.
QWidget* PrivacyPolicyPage::_onlineCard(QWidget* column) {
  auto* online = new AppCard(QMargins(20, 16, 20, 16), false, column);
  online->setObjectName(QStringLiteral("policyOnlineCard"));
  online->contentLayout()->addWidget(new RoleLabel(
      QStringLiteral("在线版"), {appFont(15.5, QFont::Bold), &AppColors::textMain}, online));
  online->contentLayout()->addSpacing(8);
  // The button exists in this branch alone, so _openOnline is not reached with an empty address.
  // Both branches give their text the same object name.
  if (!_onlineAddress.isEmpty()) {
    auto* text = bodyText(QStringLiteral("本页内容与官网在线版一致：") + _onlineAddress, online);
    text->setObjectName(QStringLiteral("policyOnlineText"));
    online->contentLayout()->addWidget(text);
    online->contentLayout()->addSpacing(10);
    auto* openButton = new AppButton(QStringLiteral("在浏览器中打开在线版"),
                                     AppButton::Kind::outlined, &AppButton::Look::large, online);
    openButton->setSign(glyphSign(Glyph::openInNew));
    openButton->setObjectName(QStringLiteral("policyOpenOnlineButton"));
    connect(openButton, &QAbstractButton::clicked, this, [this] { _openOnline(); });
    online->contentLayout()->addWidget(openButton, 0, Qt::AlignLeft);
  } else {
    auto* text = bodyText(QStringLiteral("本机未配置官网地址，以本页内容为准。"), online);
    text->setObjectName(QStringLiteral("policyOnlineText"));
    online->contentLayout()->addWidget(text);
  }
  return online;
}

// Hands over the same address that the card displays.
void PrivacyPolicyPage::_openOnline() {
  // A refusal by the system leaves the page as it is.
  openExternalLink(_onlineAddress);
}

// A coroutine that ends when the route does, so a caller may await it to go on after the policy is
// closed or drop the task. context is used before the wait and not after it, so it need not
// outlive the route.
QCoro::Task<void> PrivacyPolicyPage::open(QWidget* context) {
  // Any widget will do as context, since the route goes over its top-level window. A null context
  // ends the task without showing anything.
  QWidget* window = context ? context->window() : nullptr;
  if (!window) co_return;
  // The wait can last as long as the reader likes; a QPointer turns null if the route is deleted
  // meanwhile, where a plain pointer would dangle.
  QPointer<FullWindowRoute> route =
      new FullWindowRoute(window, QStringLiteral("隐私政策"), new PrivacyPolicyPage(nullptr),
                          QStringLiteral("privacyPolicyRoute"));
  co_await FullWindowRoute::finished(route);
}
