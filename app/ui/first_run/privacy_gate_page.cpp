/*
 * Lays out a consent page and lets its agree button work only while the box is ticked. A click on
 * the row and a change of the box itself both end in _setAgreed, which keeps _agreed, the box and
 * the button in step. The two answers leave through callbacks given to the constructor, and the
 * page itself stores nothing. The box and the agree button have to be built before the first
 * _setAgreed call, which closes the constructor.
 */
#include "ui/first_run/privacy_gate_page.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "data/privacy_policy.h"
#include "theme/theme.h"
#include "ui/first_run/glyph.h"
#include "ui/first_run/privacy_policy_page.h"
#include "ui/widgets/accent_square.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/page_scaffold.h"
#include "ui/widgets/role_label.h"
#include "ui/widgets/tick_box.h"

namespace {

// The row with the box and the consent text; a click anywhere on it flips the tick.
class ConsentRow : public QWidget {
 public:
  // onTap carries the whole effect of a click; the row holds no tick state of its own.
  ConsentRow(std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), _onTap(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Remembers that the press began on this row. Accepting the press also makes Qt send the
    // release here, even when the pointer has left the row by then.
    if (e->button() == Qt::LeftButton) _pressed = true;
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Dragging off the row before letting go cancels the click: the release arrives with a
    // position outside rect() and onTap is not called.
    const bool inside = rect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton && _pressed && inside && _onTap) _onTap();
    _pressed = false;
  }
  // Entering and leaving change nothing but the background, which paintEvent chooses by
  // underMouse, so a repaint is enough.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override {
    // Without the pointer nothing is drawn and the page background shows through.
    if (!underMouse()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(appColors().hover));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }

 private:
  std::function<void()> _onTap;
  bool _pressed = false;
};

// A glyph beside wrapping text, the glyph aligned with the first line.
QWidget* glyphLine(Glyph glyph, RoleLabel::Role glyphRole, const QString& text,
                   RoleLabel::Role textRole, double px, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto* icon = new IconView(glyphSign(glyph), 18, glyphRole, row);
  h->addWidget(icon, 0, Qt::AlignTop);
  auto* label = new RoleLabel(text, {appFont(px), textRole}, row);
  label->setWordWrap(true);
  // The stretch gives the text all the width the glyph leaves, and the text wraps within it.
  h->addWidget(label, 1);
  return row;
}

// The mark and the title at the top: a small accent square with a white glyph.
QHBoxLayout* gateHeader(QWidget* column) {
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  // The second and fourth arguments are fractions of the 40 passed first, 11.2 and 9.6; to resize
  // the mark, change all four numbers together.
  header->addWidget(new AccentSquare(40, 40 * 0.28, glyphSign(Glyph::timeline), 40 * 0.24, column));
  auto* title = new RoleLabel(QStringLiteral("开始之前，请阅读并同意"),
                              {appFont(22, QFont::Bold), &AppColors::textMain}, column);
  title->setObjectName(QStringLiteral("gateTitle"));
  title->setWordWrap(true);
  header->addWidget(title, 1);
  return header;
}

// What is measured and how.
QWidget* introCard(QWidget* column) {
  auto* intro = new AppCard(QMargins(16, 14, 16, 14), false, column);
  intro->contentLayout()->addWidget(glyphLine(
      Glyph::info, &AppColors::accent,
      QStringLiteral(
          "本应用通过 Windows 的原始输入（Raw "
          "Input）统计鼠标移动的距离，不需要任何特殊权限，也不会记录你点了什么、打了什么字。"),
      &AppColors::textMain, 14, intro));
  return intro;
}

QWidget* footnote(QWidget* column) {
  auto* foot = new RoleLabel(
      QStringLiteral("不同意将退出应用，不会采集也不会写入任何数据。同意后你仍可随时撤回：在系统设"
                     "置中关闭无障碍服务即停止采集，在设置页关闭云功能总开关即停止一切云端活动。"),
      {appFont(12), &AppColors::textMuted}, column);
  foot->setObjectName(QStringLiteral("gateFootnote"));
  foot->setWordWrap(true);
  foot->setAlignment(Qt::AlignHCenter);
  return foot;
}

}  // namespace

PrivacyGatePage::PrivacyGatePage(std::function<void()> onAgree, std::function<void()> onRefuse,
                                 QWidget* parent)
    : QWidget(parent), _onAgree(std::move(onAgree)), _onRefuse(std::move(onRefuse)) {
  setObjectName(QStringLiteral("privacyGatePage"));

  auto* canvasRows = makePageColumn(this, {QMargins(24, 32, 24, 32), -1});
  QWidget* canvas = canvasRows->parentWidget();
  canvasRows->addStretch(1);
  auto* centre = new QHBoxLayout;
  canvasRows->addLayout(centre);
  canvasRows->addStretch(1);

  auto* column = new QWidget(canvas);
  column->setMaximumWidth(560);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The column takes the width first, up to its maximum of 560; the empty stretches on both sides
  // share what is left and keep it centred.
  centre->addStretch(0);
  centre->addWidget(column, 1);
  centre->addStretch(0);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  col->addLayout(gateHeader(column));
  col->addSpacing(20);
  col->addWidget(introCard(column));
  col->addSpacing(12);
  col->addWidget(_summaryCard(column));
  col->addSpacing(16);
  col->addWidget(_consentRow(column));
  col->addSpacing(14);
  _addAnswers(col, column);
  col->addSpacing(10);
  col->addWidget(footnote(column));

  // Brings the page to its starting state, with the box clear and the agree button disabled. It
  // uses _checkBox and _agreeButton, so it must follow _consentRow and _addAnswers.
  _setAgreed(false);
}

// The points come from policySummaryPoints, which the full policy page uses for its header too, so
// both show the same summary.
QWidget* PrivacyGatePage::_summaryCard(QWidget* column) {
  auto* summary = new AppCard(QMargins(16, 14, 16, 8), false, column);
  for (const QString& point : policySummaryPoints()) {
    summary->contentLayout()->addWidget(
        glyphLine(Glyph::shield, &AppColors::accent, point, &AppColors::textMain, 14, summary));
    summary->contentLayout()->addSpacing(10);
  }
  auto* readFull = new AppButton(QStringLiteral("阅读完整政策"), AppButton::Kind::text,
                                 &AppButton::Look::large, summary);
  readFull->setSign(glyphSign(Glyph::document));
  readFull->setObjectName(QStringLiteral("readFullPolicyButton"));
  summary->contentLayout()->addWidget(readFull, 0, Qt::AlignLeft);
  connect(readFull, &QAbstractButton::clicked, this, [this] { _readFullPolicy(); });
  return summary;
}

QWidget* PrivacyGatePage::_consentRow(QWidget* column) {
  // The row knows no target state, so it asks for the opposite of the current one; the box's
  // signal below brings the new state with it.
  auto* row = new ConsentRow([this] { _setAgreed(!_agreed); }, column);
  row->setObjectName(QStringLiteral("consentRow"));
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(8, 8, 8, 8);
  rowLayout->setSpacing(10);
  _checkBox = new TickBox(row);
  _checkBox->setObjectName(QStringLiteral("consentCheckBox"));
  _checkBox->setAccessibleName(policyConsentText());
  rowLayout->addWidget(_checkBox, 0, Qt::AlignTop);
  // The row only widens the box's target: keyboard and accessibility meet the box itself.
  row->setFocusProxy(_checkBox);
  auto* consentText = new RoleLabel(policyConsentText(), {appFont(14), &AppColors::textMain}, row);
  consentText->setObjectName(QStringLiteral("consentText"));
  consentText->setWordWrap(true);
  rowLayout->addWidget(consentText, 1);
  // The box reports its own new state, however it changed (a tap, the keyboard, an
  // assistive tool's toggle); a tap beside it goes to the row.
  connect(_checkBox, &QAbstractButton::toggled, this,
          [this](bool checked) { _setAgreed(checked); });
  return row;
}

// Builds both answers. Refusing is open whatever the tick says, while agreeing depends on it.
void PrivacyGatePage::_addAnswers(QVBoxLayout* col, QWidget* column) {
  _agreeButton = new AppButton(QStringLiteral("同意并继续"), AppButton::Kind::filled,
                               &AppButton::Look::large, column);
  _agreeButton->setObjectName(QStringLiteral("agreeButton"));
  _agreeButton->setFixedHeight(46);
  _agreeButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(_agreeButton, &QAbstractButton::clicked, this, [this] {
    // Checks the tick itself and does not rely on the button being disabled, so the callback
    // cannot run without consent.
    if (!_agreed) return;
    auto agree = _onAgree;  // the root may replace this page from inside
    if (agree) agree();
  });
  col->addWidget(_agreeButton);
  col->addSpacing(6);

  auto* refuse = new AppButton(QStringLiteral("不同意，退出应用"), AppButton::Kind::text,
                               &AppButton::Look::large, column);
  refuse->setObjectName(QStringLiteral("refuseButton"));
  refuse->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(refuse, &QAbstractButton::clicked, this, [this] {
    // A local copy keeps the callable alive while it runs, even if it destroys this page and the
    // member with it.
    auto refuseCb = _onRefuse;
    if (refuseCb) refuseCb();
  });
  col->addWidget(refuse);
}

// Sets all three parts whatever their state was, so repeating a value does no harm.
void PrivacyGatePage::_setAgreed(bool agreed) {
  _agreed = agreed;
  // A change here emits toggled, which calls this method again with the same value. The inner
  // setChecked then changes nothing and emits nothing, so it ends after one round. _agreed is set
  // beforehand, so the inner call finds it up to date.
  _checkBox->setChecked(agreed);
  _agreeButton->setEnabled(agreed);
}

// The task returned by open is not awaited: this method returns while the policy is still showing,
// and nothing here depends on its closing.
void PrivacyGatePage::_readFullPolicy() {
  // The policy page stacks over this page, which keeps its tick underneath.
  PrivacyPolicyPage::open(this);
}

void PrivacyGatePage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Fills the whole page, margins around the column included, with the colour current at the time
  // of painting.
  p.fillRect(rect(), QColor::fromRgba(appColors().bg));
}
