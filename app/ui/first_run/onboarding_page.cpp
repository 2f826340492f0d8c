/*
 * Builds the steps of a first-run guide up front, stacks them in one card and walks _step through
 * them. A tap on a preset mouse, a goal or a cloud answer writes to the store at once, if there is
 * one, and then moves on through _next or redraws through _refresh. _refresh derives what is shown
 * from _step, _manualEntry and the stored goal, so handlers change the state first and call it
 * afterwards. Moving on from the last step ends in _finish, which sets the onboarded flag and then
 * hands control to the callback, after which no member is touched.
 */
#include "ui/first_run/onboarding_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "data/store.h"
#include "theme/theme.h"
#include "ui/first_run/big_choice.h"
#include "ui/first_run/flow_row.h"
#include "ui/first_run/glyph.h"
#include "ui/first_run/step_dots.h"
#include "ui/widgets/accent_square.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/choice_chip.h"
#include "ui/widgets/field_style.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/page_scaffold.h"
#include "ui/widgets/role_label.h"

namespace {

// The dots, the forward captions and the last-step test in _next all depend on this, so it has to
// equal the number of pages in _stepPages. A larger value would let _refresh index past the end of
// that vector.
constexpr int kStepCount = 4;

const QStringList& promises() {
  static const QStringList list{
      QStringLiteral("只记录移动的距离"),
      QStringLiteral("不记录你点了什么、打了什么字"),
      QStringLiteral("默认不记录按键；开启按键统计后只统计每个键的次数，不记顺序和内容"),
      QStringLiteral(
          "数据默认留在这台电脑上；云功能需自愿登录，只上传每日汇总与资料，不上传操作内容"),
  };
  return list;
}

// A chip's caption and its goal in centimetres: 500 metres is 500 * 100 = 50000.
struct GoalOption {
  const char* label;
  double cm;
};
// A cm of 0 is the choice without a goal. _refresh finds the chosen chip by exact equality, so
// these values have to come back from the store unrounded.
constexpr GoalOption kGoals[] = {
    {"500 米", 50000}, {"1 公里", 100000}, {"2 公里", 200000}, {"5 公里", 500000}, {"不设目标", 0},
};

RoleLabel* stepTitle(const QString& text, QWidget* parent) {
  auto* label = new RoleLabel(text, {appFont(20, QFont::Bold), &AppColors::textMain}, parent);
  label->setObjectName(QStringLiteral("stepTitle"));
  // Wrapping makes the height depend on the width, which is why StepStack asks its pages for
  // heightForWidth.
  label->setWordWrap(true);
  return label;
}

RoleLabel* stepLine(const QString& text, QWidget* parent) {
  auto* label = new RoleLabel(text, {appFont(13.5), &AppColors::textMuted}, parent);
  label->setObjectName(QStringLiteral("stepLine"));
  label->setWordWrap(true);
  return label;
}

// Margins and spacing are zero because the card supplies the outer margin and the steps put in
// their own gaps with addSpacing.
QVBoxLayout* stepColumn(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  return col;
}

}  // namespace

// The pattern first throws out signs, points, exponents and empty text, some of which a number
// parser would take; then the value is checked. "800" and "0800" both give 800, while "8e2" gives
// nothing.
std::optional<double> parseManualCpi(const QString& text) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  if (!digits.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = QLocale::c().toDouble(text, &ok);
  // Both ends are valid: 50 and 60000 pass, 49 and 60001 do not. A run of digits too long for a
  // double is stopped by ok or by the finiteness test.
  if (!ok || !std::isfinite(value) || value < 50 || value > 60000) return std::nullopt;
  return value;
}

namespace {

// The steps on top of one another, as tall as the tallest of them at the width given, the
// one shown at the top.
class StepStack : public QWidget {
 public:
  explicit StepStack(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(true);
    setSizePolicy(p);
  }
  // setParent gives the stack ownership and also hides the page until _refresh shows it. The
  // filter is needed because the pages sit in no layout, so no layout would pass on a change in
  // the size they want.
  void add(QWidget* page) {
    page->setParent(this);
    _pages << page;
    page->installEventFilter(this);
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  // Hidden pages count too, which keeps the height the same from step to step: pages wanting 300,
  // 420 and 380 at this width give 420. Without pages it is 0.
  int heightForWidth(int w) const override {
    int h = 0;
    for (QWidget* p : _pages) h = qMax(h, pageHeight(p, w));
    return h;
  }
  // The widest page sets the width, and the height is then worked out for that width, because the
  // pages' own height hints may belong to narrower widths.
  QSize sizeHint() const override {
    QSize s;
    for (QWidget* p : _pages) s = s.expandedTo(p->sizeHint());
    return QSize(s.width(), heightForWidth(s.width()));
  }
  QSize minimumSizeHint() const override {
    QSize s;
    for (QWidget* p : _pages) s = s.expandedTo(p->minimumSizeHint());
    return s;
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A step that shows or hides a part of itself changes the height wanted.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
      // updateGeometry asks the parent layout for a new size, but if the size comes out the same
      // no resizeEvent follows, so the pages are placed here as well.
      updateGeometry();
      place();
    }
    // The base returns false, so the page still receives the event and its own layout can act on
    // it.
    return QWidget::eventFilter(watched, event);
  }

 private:
  // A negative height means the page has no answer for a given width; its size hint is used then.
  static int pageHeight(QWidget* p, int w) {
    const int h = p->hasHeightForWidth() ? p->heightForWidth(w) : -1;
    return h >= 0 ? h : p->sizeHint().height();
  }
  // A page gets its own height and not that of the stack, so the spare room of a short step lies
  // below it instead of spreading its rows apart.
  void place() {
    for (QWidget* p : _pages) p->setGeometry(0, 0, width(), pageHeight(p, width()));
  }

  QList<QWidget*> _pages;
};

}  // namespace

OnboardingPage::OnboardingPage(OdrixStore* store, std::function<void(bool goCalibrate)> onDone,
                               QWidget* parent)
    : QWidget(parent), _store(store), _onDone(std::move(onDone)) {
  setObjectName(QStringLiteral("onboardingPage"));

  auto* rows = makePageColumn(this, {QMargins(24, 24, 24, 24), 0});
  QWidget* canvas = rows->parentWidget();
  // This stretch and the equal one added after the card's row centre the dots and the card
  // vertically.
  rows->addStretch(1);

  _dots = new StepDots(kStepCount, canvas);
  rows->addWidget(_dots, 0, Qt::AlignHCenter);
  rows->addSpacing(16);

  auto* centre = new QHBoxLayout;
  rows->addLayout(centre);
  rows->addStretch(1);
  auto* card = new AppCard(QMargins(28, 28, 28, 22), false, canvas);
  card->setObjectName(QStringLiteral("onboardingCard"));
  // The card grows with the window up to this width and is centred in what is left: with 760
  // pixels free, 100 remain on either side.
  card->setMaximumWidth(560);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  centre->addWidget(card, 1);

  // Only the current step is visible; the card is as tall as the tallest step, so it and
  // its buttons stay put from step to step.
  _stepPages = {_buildWelcome(), _buildMouse(), _buildGoal(), _buildCloud()};
  // A page's place in _stepPages is its _step number, with the mouse step at 1. The builders
  // return pages without a parent, and the stack adopts them here.
  auto* steps = new StepStack(card);
  for (QWidget* page : _stepPages) steps->add(page);
  card->contentLayout()->addWidget(steps);
  card->contentLayout()->addSpacing(22);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  _backButton =
      new AppButton(QStringLiteral("上一步"), AppButton::Kind::text, &AppButton::Look::large, card);
  _backButton->setObjectName(QStringLiteral("onboardingBackButton"));
  connect(_backButton, &QAbstractButton::clicked, this, [this] { _back(); });
  buttons->addWidget(_backButton);
  buttons->addStretch(1);
  _forwardButton = new AppButton(QString(), AppButton::Kind::filled, &AppButton::Look::large, card);
  _forwardButton->setObjectName(QStringLiteral("onboardingForwardButton"));
  _forwardButton->setMinimumWidth(120);
  connect(_forwardButton, &QAbstractButton::clicked, this, [this] {
    // A number typed on the mouse step has to be read before the step is left, so forward takes
    // its own way there.
    if (_step == 1) {
      _mouseStepForward();
    } else {
      _next();
    }
  });
  buttons->addWidget(_forwardButton);
  card->contentLayout()->addLayout(buttons);

  // This has to come last: it uses the dots, both buttons, the manual row, the goal chips and the
  // goal line, all of which must exist by now.
  _refresh();
}

QWidget* OnboardingPage::_buildWelcome() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("onboardingWelcome"));
  auto* col = stepColumn(page);
  // An accent square with the white timeline glyph.
  col->addWidget(new AccentSquare(56, 16, glyphSign(Glyph::timeline), 14, page));
  col->addSpacing(16);
  col->addWidget(stepTitle(QStringLiteral("欢迎使用Nimbrel"), page));
  col->addSpacing(6);
  col->addWidget(stepLine(QStringLiteral("它会在后台默默记录你的鼠标移动了多远"), page));
  col->addSpacing(18);
  for (const QString& promise : promises()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconView(glyphSign(Glyph::check), 18, &AppColors::positive, page), 0,
                   Qt::AlignTop);
    auto* text = new RoleLabel(promise, {appFont(14), &AppColors::textMain}, page);
    text->setObjectName(QStringLiteral("promise"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    col->addLayout(row);
    col->addSpacing(10);
  }
  return page;
}

// The presets write a value and move on in one tap. The manual choice opens the row below and
// stays; the measuring choice moves on without writing a value.
QWidget* OnboardingPage::_buildMouse() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("onboardingMouse"));
  auto* col = stepColumn(page);
  col->addWidget(stepTitle(QStringLiteral("你用的是什么鼠标？"), page));
  col->addSpacing(6);
  col->addWidget(
      stepLine(QStringLiteral("这决定距离怎么换算。选错了随时能改，不影响以后。"), page));
  col->addSpacing(18);

  auto* grid = new QGridLayout;
  grid->setSpacing(12);
  grid->addWidget(new BigChoice(
                      Glyph::mouse, QStringLiteral("普通办公鼠标"), QStringLiteral("大多数是这种"),
                      [this] { _pickMouse(800, "普通办公鼠标"); }, std::nullopt, false, page),
                  0, 0);
  grid->addWidget(new BigChoice(
                      Glyph::gamepad, QStringLiteral("游戏鼠标"), QStringLiteral("精度通常更高"),
                      [this] { _pickMouse(1600, "游戏鼠标"); }, std::nullopt, false, page),
                  0, 1);
  _manualChoice = new BigChoice(
      Glyph::keyboard, QStringLiteral("我知道确切数值"), QStringLiteral("手动填写"),
      [this] { _toggleManualEntry(); }, std::nullopt, false, page);
  grid->addWidget(_manualChoice, 1, 0);
  grid->addWidget(new BigChoice(
                      Glyph::ruler, QStringLiteral("帮我精确测量"), QStringLiteral("拿尺子量一次"),
                      [this] {
                        // Kept until _finish passes it to the callback. A preset or the forward
                        // button on this step clears it, so going back and choosing again replaces
                        // the wish to measure.
                        _goCalibrate = true;
                        _next();
                      },
                      QStringLiteral("最准"), false, page),
                  1, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  col->addLayout(grid);

  _manualRow = new QWidget(page);
  _manualRow->setObjectName(QStringLiteral("manualEntryRow"));
  auto* row = new QHBoxLayout(_manualRow);
  row->setContentsMargins(0, 16, 0, 0);
  row->setSpacing(10);
  row->addWidget(new RoleLabel(QStringLiteral("每英寸计数（DPI）"),
                               {appFont(14), &AppColors::textMain}, _manualRow));
  _dpiController = new QLineEdit(QStringLiteral("800"), _manualRow);
  _dpiController->setObjectName(QStringLiteral("dpiField"));
  _dpiController->setAccessibleName(QStringLiteral("每英寸计数（DPI）"));
  _dpiController->setFixedWidth(100);
  field_style::apply(_dpiController);
  _dpiController->setInputMethodHints(Qt::ImhDigitsOnly);
  // Typing and pasting let only ASCII digits in; the forward button checks again.
  _dpiController->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]*")), _dpiController));
  // Enter takes the same way as the forward button. The validator's pattern also accepts an empty
  // field, so the text still has to pass parseManualCpi.
  connect(_dpiController, &QLineEdit::returnPressed, this, [this] { _mouseStepForward(); });
  row->addWidget(_dpiController);
  auto* hint = new RoleLabel(QStringLiteral("包装盒或官网参数里通常写着"),
                             {appFont(12.5), &AppColors::textMuted}, _manualRow);
  hint->setWordWrap(true);
  row->addWidget(hint, 1);
  // The row keeps its room while hidden, so the step is as tall with it as without it and
  // the buttons below stay put when it shows.
  QSizePolicy keep = _manualRow->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  _manualRow->setSizePolicy(keep);
  col->addWidget(_manualRow);
  return page;
}

QWidget* OnboardingPage::_buildGoal() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("onboardingGoal"));
  auto* col = stepColumn(page);
  col->addWidget(stepTitle(QStringLiteral("设个每日目标"), page));
  col->addSpacing(6);
  col->addWidget(stepLine(QStringLiteral("概览页的圆环会显示完成度。随时可以在设置里改。"), page));
  col->addSpacing(18);
  auto* chips = new FlowRow(10, 10);
  for (const GoalOption& option : kGoals) {
    // The lambda captures this copy, and the same value is paired with the chip in _goalChips, so
    // what a tap stores is what _refresh compares with.
    const double cm = option.cm;
    auto* chip = new ChoiceChip(
        QString::fromUtf8(option.label), [this, cm] { _setGoal(cm); }, ChoiceChip::Look::large(),
        std::nullopt, page);
    chip->setObjectName(QStringLiteral("goalChip"));
    chips->addWidget(chip);
    _goalChips.emplace_back(chip, cm);
  }
  col->addLayout(chips);
  col->addSpacing(14);
  _goalLine = new RoleLabel(QString(), {appFont(13), &AppColors::textMuted}, page);
  _goalLine->setObjectName(QStringLiteral("goalLine"));
  _goalLine->setWordWrap(true);
  col->addWidget(_goalLine);
  return page;
}

// Either answer moves on by itself, which on this last step means finishing. The forward button
// finishes too, but writes no cloud setting.
QWidget* OnboardingPage::_buildCloud() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("onboardingCloud"));
  auto* col = stepColumn(page);
  col->addWidget(stepTitle(QStringLiteral("要不要参与云端？"), page));
  col->addSpacing(6);
  col->addWidget(stepLine(QStringLiteral("两个都可以，随时能在设置里改。"), page));
  col->addSpacing(18);
  col->addWidget(new BigChoice(
      Glyph::cloud, QStringLiteral("开启云功能"),
      QStringLiteral("参与排行榜、数据云端存储，不会侵扰用户隐私；也可加好友、私聊。选这个后需要登"
                     "录或注册一个云账号"),
      [this] { _pickCloud(true); }, std::nullopt, false, page));
  col->addSpacing(12);
  col->addWidget(new BigChoice(
      Glyph::computer, QStringLiteral("暂不，先用本地"),
      QStringLiteral(
          "数据只留在这台电脑上，功能不受影响；以后想参与排行榜，在设置里打开「云功能」即可"),
      [this] { _pickCloud(false); }, std::nullopt, false, page));
  return page;
}

// From steps 0 to 2 this adds one; from 3 it finishes. The callback run by _finish may replace the
// page, so callers do nothing after this call.
void OnboardingPage::_next() {
  if (_finished) return;
  if (_step < kStepCount - 1) {
    ++_step;
    _refresh();
  } else {
    _finish();
  }
}

// Going back undoes nothing: the store and _goCalibrate keep earlier choices until new ones
// replace them.
void OnboardingPage::_back() {
  if (_finished || _step <= 0) return;
  --_step;
  _refresh();
}

void OnboardingPage::_finish() {
  if (_finished) return;  // a second tap while the root replaces the guide
  _finished = true;
  // Written before the callback runs, so its receiver finds the flag already set.
  if (_store) _store->setConfig(&AppConfig::onboarded, true);
  auto done = _onDone;  // the root replaces this page from inside
  if (done) done(_goCalibrate);
}

// The one number is passed for both values the store takes; source tells a preset from a typed
// entry.
void OnboardingPage::_setSensitivity(double value, ProfileSource source, const std::string& name) {
  if (_store) _store->setActiveProfileCpi(value, value, source, name);
}

void OnboardingPage::_pickMouse(double cpi, const std::string& name) {
  _setSensitivity(cpi, ProfileSource::preset, name);
  _goCalibrate = false;
  _next();
}

void OnboardingPage::_toggleManualEntry() {
  _manualEntry = !_manualEntry;
  _refresh();
  // The refresh has made the row visible by now; a hidden field could not take the focus at once.
  if (_manualEntry) _dpiController->setFocus(Qt::OtherFocusReason);
}

// Both the button and Enter in the field lead here. The step test ignores a repeated signal once
// the guide has moved on.
void OnboardingPage::_mouseStepForward() {
  if (_step != 1) return;
  if (_manualEntry) {
    // A text that parses, such as "1200", becomes the active value. With the row closed, or a text
    // that does not parse, nothing is written and the profile keeps its value.
    if (const auto value = parseManualCpi(_dpiController->text())) {
      _setSensitivity(*value, ProfileSource::manual, "我的鼠标");
    }
  }
  _goCalibrate = false;
  _next();
}

// Stays on the step, unlike the mouse presets and the cloud answers. The store is written first
// because _refresh reads the goal back from it to move the selection.
void OnboardingPage::_setGoal(double goalCm) {
  if (!_store) return;
  _store->setConfig(&AppConfig::goalCm, goalCm);
  _refresh();
}

void OnboardingPage::_pickCloud(bool enabled) {
  if (_store) {
    _store->setConfig(&AppConfig::cloudEnabled, enabled);
    // Declining sets this second flag as well; accepting leaves it alone.
    if (!enabled) _store->setConfig(&AppConfig::cloudPromptDismissed, true);
  }
  _next();
}

void OnboardingPage::_refresh() {
  // Hiding the focused control would hand the focus on as if by Tab (to 上一步, with its
  // ring): the shown step's first control takes it instead, without a ring.
  QWidget* focused = focusWidget();
  QWidget* shown = _stepPages[_step];
  // True when the focus is inside a step other than the one to be shown. Focus on the back or
  // forward button lies outside the steps and is not moved here.
  const bool focusHidden = focused && !shown->isAncestorOf(focused) &&
                           std::any_of(_stepPages.begin(), _stepPages.end(),
                                       [focused](QWidget* p) { return p->isAncestorOf(focused); });
  if (focusHidden) {
    // The new step is shown before it takes the focus and the old one is hidden afterwards, in the
    // loop below, so the focus has already left when its control disappears.
    shown->setVisible(true);
    QWidget* first = shown;
    // The focus chain is a ring, so the walk ends when it is back at the step. It takes the first
    // control that Tab can reach and that is not hidden within the step; if there is none, the
    // step itself is asked.
    for (QWidget* w = shown->nextInFocusChain(); w && w != shown; w = w->nextInFocusChain())
      if (shown->isAncestorOf(w) && w->isVisibleTo(shown) && (w->focusPolicy() & Qt::TabFocus)) {
        first = w;
        break;
      }
    first->setFocus(Qt::OtherFocusReason);
  }
  for (int i = 0; i < int(_stepPages.size()); ++i) _stepPages[i]->setVisible(i == _step);
  _dots->setCurrent(_step);
  _backButton->setVisible(_step > 0);
  static const char* const forward[kStepCount] = {"下一步", "下一步", "开始使用", "完成"};
  _forwardButton->setText(QString::fromUtf8(forward[_step]));
  _forwardButton->updateGeometry();

  _manualChoice->setHighlighted(_manualEntry);
  _manualRow->setVisible(_manualEntry);

  // Without a store the goal is 0 and the chip for no goal is selected. A stored 100000 selects
  // the second chip; a goal equal to no chip's value selects none but still appears in the line
  // below.
  const double goal = _store ? _store->config.goalCm : 0.0;
  for (auto& [chip, cm] : _goalChips) chip->setSelected(goal == cm);
  _goalLine->setText(goal > 0 ? QStringLiteral("当前目标 ") +
                                    QString::fromStdString(formatDistance(goal))
                              : QStringLiteral("不设目标：圆环会隐藏，只显示当天距离"));
}

void OnboardingPage::paintEvent(QPaintEvent*) {
  // The colour is looked up at each paint and not kept, so a repaint uses the current one.
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(appColors().bg));
}
