#include "ui/calibration/calibration_page.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "core/calibration.h"
#include "core/date_time.h"
#include "core/format.h"
#include "data/store.h"
#include "engine/odrix_ffi.h"
#include "theme/theme.h"
#include "ui/calibration/calibration_state.h"
#include "ui/calibration/measure_pad.h"
#include "ui/calibration/reference_point_note.h"
#include "ui/calibration/step_card.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/field_style.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/page_scroll.h"
#include "ui/widgets/role_label.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/segmented_selector.h"
#include "ui/widgets/tint_box.h"

namespace {

// The page's keyboard focus: Space and Escape reach the measuring runs here, also when they
// bubble up from a child that did not take them.
class KeysFocus : public QWidget {
 public:
  std::function<bool(QKeyEvent*)> onKey;
  // Whether the focus ring shows (on the pad, where Space acts).
  std::function<void(bool)> onRing;

  explicit KeysFocus(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("calibration-keys"));
    setAccessibleName(QStringLiteral("精确测量"));
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (onKey && onKey(e)) {
      e->accept();
      return;
    }
    e->ignore();
  }
  void focusInEvent(QFocusEvent* e) override {
    if (onRing) onRing(showsFocusRing(e->reason()));
    QWidget::focusInEvent(e);
  }
  void focusOutEvent(QFocusEvent* e) override {
    if (onRing) onRing(false);
    QWidget::focusOutEvent(e);
  }
};

// The name dialog's body: as wide as a comfortable line of its text, which wrapped text
// alone would not ask for.
class NameDialogBody : public QWidget {
 public:
  QSize sizeHint() const override {
    const QSize s = QWidget::sizeHint();
    return QSize(qMax(s.width(), 330), s.height());
  }
};

// A 1 px line in the border colour.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor::fromRgba(appColors().border));
  }
};

RoleLabel* paragraph(const QString& text, double px, QWidget* parent, double lineHeight = 1.6,
                     QRgb AppColors::*role = &AppColors::textMuted) {
  auto* l = new RoleLabel(text, {appFont(px), role}, lineHeight, parent);
  l->setWordWrap(true);
  return l;
}

QFont monoFont(double px, int weight) {
  QFont f = appFont(px, weight);
  f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
                 QStringLiteral("monospace")});
  return f;
}

QString number(double v, int decimals) { return QString::fromStdString(fixedText(v, decimals)); }

QString css(QRgb rgba) {
  const QColor c = QColor::fromRgba(rgba);
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(c.alphaF());
}

}  // namespace

CalibrationPage::CalibrationPage(OdrixStore* store, OdrixEngine* engine,
                                 std::function<void()> onProfileSaved, QWidget* parent)
    : QWidget(parent),
      _store(store),
      _engine(engine),
      _onProfileSaved(std::move(onProfileSaved)),
      _state(new CalibrationState(engine, this)) {
  setObjectName(QStringLiteral("calibrationPage"));
  _build();
  _state->distanceText = [this] { return _distanceCtrl->text(); };
  _state->focusKeys = [this] { _keysFocus->setFocus(Qt::OtherFocusReason); };
  connect(_state, &CalibrationState::changed, this, &CalibrationPage::refresh);
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, &CalibrationPage::_applyColors);
  _applyColors();
  refresh();
}

// The state goes with the page (it is a child), and with it a run still on.
CalibrationPage::~CalibrationPage() = default;

void CalibrationPage::_build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _scroll = new QScrollArea(this);
  setUpPageScroll(_scroll);
  _scroll->setAutoFillBackground(false);
  outer->addWidget(_scroll);

  auto* keys = new KeysFocus(_scroll);
  keys->onKey = [this](QKeyEvent* e) {
    if (e->isAutoRepeat()) return false;
    if (e->key() == Qt::Key_Space) {
      _state->_toggle();
      return true;
    }
    if (e->key() == Qt::Key_Escape && _state->measuring()) {
      _state->_cancel();
      return true;
    }
    return false;
  };
  keys->onRing = [this](bool on) {
    if (!_pad) return;
    _pad->setFocusRing(on);
    if (on) _scroll->ensureWidgetVisible(_pad);
  };
  _keysFocus = keys;
  _keysFocus->setAutoFillBackground(false);
  _scroll->setWidget(_keysFocus);

  auto* column = new QVBoxLayout(_keysFocus);
  column->setContentsMargins(28, 24, 28, 32);
  column->setSpacing(16);

  column->addLayout(_buildHeader());
  column->addWidget(_buildWhyCard());
  column->addWidget(_buildDistanceStep());
  column->addWidget(_buildMeasureStep());
  column->addWidget(_buildResultsStep());
  column->addStretch(1);
}

// The title and the subtitle beside it.
QHBoxLayout* CalibrationPage::_buildHeader() {
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(
      new RoleLabel(QStringLiteral("精确测量"), {appFont(20, QFont::Bold)}, _keysFocus), 0,
      Qt::AlignBaseline);
  header->addWidget(new RoleLabel(QStringLiteral("用尺子量一次，距离数字就准了"),
                                  {appFont(12.5), &AppColors::textMuted}, _keysFocus),
                    0, Qt::AlignBaseline);
  header->addStretch(1);
  return header;
}

// Why the count has to be measured at all.
QWidget* CalibrationPage::_buildWhyCard() {
  auto* why = new AppCard(QMargins(18, 16, 18, 16), false, _keysFocus);
  auto* whyHead = new QHBoxLayout;
  whyHead->setSpacing(8);
  whyHead->addWidget(new IconView(QStringLiteral("help_outline"), 16, &AppColors::accent, why));
  whyHead->addWidget(
      new RoleLabel(QStringLiteral("为什么要测"), {appFont(13.5, QFont::DemiBold)}, why));
  whyHead->addStretch(1);
  why->contentLayout()->addLayout(whyHead);
  why->contentLayout()->addSpacing(10);
  why->contentLayout()->addWidget(paragraph(
      QStringLiteral(
          "鼠标每移动一英寸会报告固定数量的\"计数\"，这个数量决定了距离怎么换算。但操作系统读不到它"
          "——HID 协议不要求设备上报这个值，Windows、macOS、Linux 都没有对应接口。\n\n"
          "所以只能靠实测：让鼠标沿直线走过一段你量好的距离，数一下它报了多少计数，就能反推出真实精"
          "度。这也是电竞玩家换鼠标时校准灵敏度的标准做法。"),
      12.5, why, 1.65));
  return why;
}

// Step one: the distance and the axis.
QWidget* CalibrationPage::_buildDistanceStep() {
  auto* step1 = new StepCard(1, QStringLiteral("量出一段距离，并选好参考点"), _keysFocus);
  step1->body()->addWidget(paragraph(QStringLiteral("在鼠标垫或一张纸上用尺子量出一段距离，画两条线"
                                                    "做起点和终点。建议 10–20 厘米，越长越准。"),
                                     12.5, step1));
  step1->body()->addWidget(new ReferencePointNote(step1));
  auto* inputs = new QHBoxLayout;
  inputs->setSpacing(10);
  inputs->addWidget(new RoleLabel(QStringLiteral("实际距离"), {appFont(12.5)}, step1));
  _distanceCtrl = new QLineEdit(QStringLiteral("10"), step1);
  _distanceCtrl->setObjectName(QStringLiteral("distanceField"));
  _distanceCtrl->setAccessibleName(QStringLiteral("实际距离"));
  _distanceCtrl->setFixedWidth(96);
  _distanceCtrl->setFont(appFont(13));
  _distanceCtrl->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9.]*")), _distanceCtrl));
  _distanceCtrl->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  _distanceCtrl->setTextMargins(2, 0, 30, 0);
  auto* suffixRow = new QHBoxLayout(_distanceCtrl);
  suffixRow->setContentsMargins(0, 0, 10, 0);
  suffixRow->addStretch(1);
  auto* suffix =
      new RoleLabel(QStringLiteral("厘米"), {appFont(12), &AppColors::textMuted}, _distanceCtrl);
  suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
  suffixRow->addWidget(suffix);
  inputs->addWidget(_distanceCtrl);
  inputs->addSpacing(14);
  inputs->addWidget(new RoleLabel(QStringLiteral("移动方向"), {appFont(12.5)}, step1));
  _axisSelector = new SegmentedSelector<QString>(
      {{QStringLiteral("X"), QStringLiteral("左右")},
       {QStringLiteral("Y"), QStringLiteral("前后")}},
      QStringLiteral("X"),
      [this](QString axis) {
        if (_state->measuring()) return;
        _state->setAxis(axis);
      },
      step1);
  inputs->addWidget(_axisSelector);
  inputs->addStretch(1);
  step1->body()->addLayout(inputs);
  step1->body()->addWidget(paragraph(
      QStringLiteral("两个方向都测几次更好——少数鼠标横向和纵向的精度不一样。"), 12, step1, 0));
  return step1;
}

// Step two: the measuring pad and the message under it.
QWidget* CalibrationPage::_buildMeasureStep() {
  auto* step2 = new StepCard(2, QStringLiteral("移动鼠标"), _keysFocus);
  step2->body()->addWidget(paragraph(
      QStringLiteral("两种操作方式，任选一种：\n"
                     "· 在下面的区域里按住鼠标左键，把鼠标移到终点后松开（推荐，最顺手）\n"
                     "· 或者按空格键开始，走完再按一次空格键结束（想中途抬鼠标时用这个）\n"
                     "测量中随时按 Esc 取消。"),
      12.5, step2));
  _pad = new MeasurePad([this] { _state->_start(); }, [this] { _state->_stop(); }, step2);
  step2->body()->addWidget(_pad);
  _messageBox = new TintBox({&AppColors::accent, 0.08}, {&AppColors::accent, 0.28}, 10, step2);
  _messageBox->setObjectName(QStringLiteral("calibrationMessage"));
  auto* messageRow = new QHBoxLayout(_messageBox);
  messageRow->setContentsMargins(12, 10, 12, 10);
  messageRow->setSpacing(8);
  messageRow->addWidget(
      new IconView(QStringLiteral("info_outline"), 16, &AppColors::accent, _messageBox), 0,
      Qt::AlignTop);
  _messageLabel = paragraph(QString(), 12, _messageBox, 1.5, &AppColors::textMain);
  messageRow->addWidget(_messageLabel, 1);
  step2->body()->addWidget(_messageBox);
  return step2;
}

// Step three: the results.
QWidget* CalibrationPage::_buildResultsStep() {
  auto* step3 = new StepCard(3, QStringLiteral("结果"), _keysFocus);
  _results = step3;
  _emptyResults =
      paragraph(QStringLiteral("还没有测量记录。完成一次测量后结果会出现在这里。"), 12.5, step3, 0);
  step3->body()->addWidget(_emptyResults);
  _resultsBody = new QWidget(step3);
  auto* body = new QVBoxLayout(_resultsBody);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(12);
  _rowsLayout = new QVBoxLayout;
  _rowsLayout->setSpacing(6);
  body->addLayout(_rowsLayout);
  body->addWidget(new Divider(_resultsBody));

  auto* summary = new QHBoxLayout;
  summary->setSpacing(32);
  auto block = [this](const QString& caption, RoleLabel* value) {
    auto* w = new QWidget(_resultsBody);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(new RoleLabel(caption, {appFont(12), &AppColors::textMuted}, w));
    value->setParent(w);
    v->addWidget(value);
    return w;
  };
  _averageValue = new RoleLabel(QString(), {appFont(26, QFont::Bold), &AppColors::accent});
  _spreadValue = new RoleLabel(QString(), {appFont(16, QFont::DemiBold)});
  _nearestValue = new RoleLabel(QString(), {appFont(16, QFont::DemiBold)});
  summary->addWidget(block(QStringLiteral("实测精度"), _averageValue), 0, Qt::AlignBottom);
  summary->addWidget(block(QStringLiteral("离散度"), _spreadValue), 0, Qt::AlignBottom);
  _nearestBlock = block(QStringLiteral("最接近的标称值"), _nearestValue);
  summary->addWidget(_nearestBlock, 0, Qt::AlignBottom);
  summary->addStretch(1);
  body->addLayout(summary);

  auto* verdict = new QHBoxLayout;
  verdict->setSpacing(8);
  _verdictIcon =
      new IconView(QStringLiteral("add_circle_outline"), 16, &AppColors::textMuted, _resultsBody);
  _verdictText = new RoleLabel(QString(), {appFont(12.5)}, _resultsBody);
  _verdictText->setWordWrap(true);
  verdict->addWidget(_verdictIcon, 0, Qt::AlignVCenter);
  verdict->addWidget(_verdictText, 1);
  body->addLayout(verdict);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  _saveButton = new AppButton(QStringLiteral("保存为档案"), AppButton::Kind::filled,
                              &AppButton::Look::compact, _resultsBody);
  _saveButton->setSign(PaintedIcon::shared(QStringLiteral("save_outlined")));
  _clearButton = new AppButton(QStringLiteral("全部清空"), AppButton::Kind::text,
                               &AppButton::Look::compact, _resultsBody);
  // Clicks must not take the focus from the page's key handler (Space would press them).
  _saveButton->setFocusPolicy(Qt::TabFocus);
  _clearButton->setFocusPolicy(Qt::TabFocus);
  connect(_saveButton, &QPushButton::clicked, this, [this] { _saveSafely(); });
  connect(_clearButton, &QPushButton::clicked, this, [this] { _state->clearSamples(); });
  buttons->addWidget(_saveButton);
  buttons->addWidget(_clearButton);
  buttons->addStretch(1);
  body->addLayout(buttons);
  step3->body()->addWidget(_resultsBody);
  return step3;
}

void CalibrationPage::_applyColors() {
  const AppColors& c = appColors();
  _distanceCtrl->setStyleSheet(
      QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 8px;"
                     " padding: 4px 6px; color: %3; selection-background-color: %4; }"
                     "QLineEdit:focus { border: 1px solid %4; }"
                     "QLineEdit:disabled { color: %5; }")
          .arg(css(c.bg), css(c.border), css(c.textMain), css(c.accent), css(c.textMuted)));
  update();
}

void CalibrationPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  _keysFocus->setFocus(Qt::OtherFocusReason);
}

QWidget* CalibrationPage::messageBox() const { return _messageBox; }

QString CalibrationPage::messageText() const {
  return _messageBox->isHidden() ? QString() : _messageLabel->plainText();
}

void CalibrationPage::refresh() {
  const bool measuring = _state->measuring();
  _distanceCtrl->setEnabled(!measuring);
  _axisSelector->setSelected(_state->axis());
  _pad->setState(measuring, _state->liveCounts(), _state->hasEngine());
  _messageLabel->setPlainText(_state->message());
  _messageBox->setVisible(!_state->message().isEmpty());

  const std::vector<CalibrationSample>& samples = _state->samples();
  _emptyResults->setVisible(samples.empty());
  _resultsBody->setVisible(!samples.empty());
  if (samples != _shownSamples) _rebuildSampleRows();
  if (samples.empty()) return;

  const double average = averageCpi(samples);
  _averageValue->setPlainText(number(average, 1));
  _spreadValue->setPlainText(number(spreadPercent(samples), 1) + QStringLiteral("%"));
  const auto nearest = average > 0 ? nearestCommonCpi(average) : std::nullopt;
  _nearestBlock->setVisible(nearest.has_value());
  if (nearest) {
    _nearestValue->setPlainText(
        QStringLiteral("%1（差 %2%）")
            .arg(number(nearest->first, 0), number(std::abs(nearest->second), 1)));
  }
  switch (qualityOf(samples)) {
    case MeasureQuality::needMore:
      _verdictIcon->setName(QStringLiteral("add_circle_outline"));
      _verdictIcon->setFixedColor(std::nullopt);
      _verdictText->setPlainText(QStringLiteral("建议再测几次以便交叉验证"));
      break;
    case MeasureQuality::good:
      _verdictIcon->setName(QStringLiteral("check_circle_outline"));
      _verdictIcon->setFixedColor(std::nullopt);
      _verdictText->setPlainText(QStringLiteral("几次结果高度一致，测量可信"));
      break;
    case MeasureQuality::fair:
      _verdictIcon->setName(QStringLiteral("info_outline"));
      _verdictIcon->setFixedColor(std::nullopt);
      _verdictText->setPlainText(QStringLiteral("几次结果基本一致，可以接受"));
      break;
    case MeasureQuality::poor:
      _verdictIcon->setName(QStringLiteral("warning_amber"));
      _verdictIcon->setFixedColor(QColor::fromRgba(kWarningRed));
      _verdictText->setPlainText(
          QStringLiteral("几次结果差异较大，建议重测——确认鼠标是沿直线走完了全程"));
      break;
  }
}

void CalibrationPage::_rebuildSampleRows() {
  while (QLayoutItem* item = _rowsLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Later: the click that removes a row comes from a button inside it.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  _shownSamples = _state->samples();
  for (int i = 0; i < int(_shownSamples.size()); ++i) {
    QWidget* row = _sampleRow(i, _shownSamples[size_t(i)]);
    _rowsLayout->addWidget(row);
    row->show();
  }
}

QWidget* CalibrationPage::_sampleRow(int index, const CalibrationSample& sample) {
  auto* row = new QWidget(_resultsBody);
  row->setObjectName(QStringLiteral("sampleRow"));
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto* position =
      new RoleLabel(QString::number(index + 1), {appFont(12), &AppColors::textMuted}, row);
  position->setFixedWidth(20);
  h->addWidget(position);
  auto* chip = new TintBox({&AppColors::card}, {&AppColors::border}, 6, row);
  auto* chipRow = new QHBoxLayout(chip);
  chipRow->setContentsMargins(7, 2, 7, 2);
  chipRow->addWidget(new RoleLabel(CalibrationState::axisLabel(sample.axis),
                                   {appFont(11), &AppColors::textMuted}, chip));
  h->addWidget(chip);
  h->addWidget(new RoleLabel(
      QStringLiteral("%1 计数 ÷ %2 厘米").arg(number(sample.counts, 0), number(sample.cm, 0)),
      {appFont(12.5)}, row));
  h->addStretch(1);
  h->addWidget(new RoleLabel(number(sample.cpi, 1), {monoFont(13, QFont::DemiBold)}, row));
  auto* remove = new QToolButton(row);
  remove->setObjectName(QStringLiteral("removeSample"));
  remove->setToolTip(QStringLiteral("删掉这次"));
  remove->setAutoRaise(true);
  remove->setCursor(Qt::PointingHandCursor);
  remove->setFocusPolicy(Qt::TabFocus);
  remove->setIcon(QIcon(AppIcon::pixmap(
      QStringLiteral("close"), QColor::fromRgba(appColors().textMuted), 14, devicePixelRatioF())));
  remove->setIconSize(QSize(14, 14));
  remove->setFixedSize(24, 24);
  remove->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 6px; }"
                                       "QToolButton:hover { background: %1; }")
                            .arg(css(appColors().hover)));
  connect(remove, &QToolButton::clicked, this, [this, index] { _state->_removeSample(index); });
  h->addWidget(remove);
  return row;
}

QString CalibrationPage::suggestedName(std::chrono::system_clock::time_point t) {
  const std::tm local = localCalendar(t);
  return QStringLiteral("我的鼠标 %1-%2").arg(local.tm_mon + 1).arg(local.tm_mday);
}

std::string CalibrationPage::profileIdAt(std::chrono::system_clock::time_point t) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  char buf[32];
  std::snprintf(buf, sizeof buf, "p_%llx", static_cast<unsigned long long>(ms));
  return buf;
}

QCoro::Task<std::optional<QString>> CalibrationPage::_askName() {
  // The binding may go with the state while the dialog is open, and the page with it.
  const Guarded<OdrixEngine> engine = guardOf(_engine);
  const QString suggested = suggestedName(_store->now());

  auto* content = new NameDialogBody;
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  v->addWidget(paragraph(QStringLiteral("给这份档案起个名字。以后换鼠标可以再建一份，随时切换。"),
                         12.5, content, 1.6));
  auto* field = new QLineEdit(suggested, content);
  field->setObjectName(QStringLiteral("profileNameField"));
  field->setAccessibleName(QStringLiteral("档案名称"));
  field_style::apply(field);
  v->addWidget(field);

  auto* cancel = new AppButton(QStringLiteral("取消"), AppButton::Kind::text);
  auto* save = new AppButton(QStringLiteral("保存"), AppButton::Kind::filled);
  auto* dialog = new SafeAlertDialog(QStringLiteral("保存测量结果"), content, {cancel, save},
                                     std::nullopt, 14.0);
  dialog->setObjectName(QStringLiteral("saveProfileDialog"));
  const auto confirm = [dialog, field] { dialog->closeWith(field->text()); };
  connect(save, &QPushButton::clicked, dialog, confirm);
  connect(field, &QLineEdit::returnPressed, dialog, confirm);
  connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(QVariant()); });
  dialog->setFocusProxy(field);

  // The input method is off for the main window except while a text dialog is open.
  ImeRequest ime(engine);
  std::optional<QString> name = co_await showSafeDialog<QString>(this, dialog);
  ime.release();
  co_return name;
}

QCoro::Task<void> CalibrationPage::_save() {
  if (_state->samples().empty()) co_return;
  QPointer<CalibrationPage> self(this);
  // What is saved is what was on the page when the user asked to save.
  const std::vector<CalibrationSample> samples = _state->samples();
  const auto [cpiX, cpiY] = axisAverages(samples);

  const StoreGuard store = guardOf(_store);
  const std::optional<QString> entered = co_await _askName();
  if (!self || !entered || !store) co_return;
  const QString name = entered->trimmed();
  if (name.isEmpty()) co_return;

  std::string device;
  if (_engine && _engine->deviceCount() >= 1) device = _engine->deviceName().toStdString();
  const auto now = _store->now();
  Profile profile;
  profile.id = profileIdAt(now);
  profile.name = name.toStdString();
  profile.cpiX = cpiX;
  profile.cpiY = cpiY;
  profile.kind = "mouse";
  profile.videoMode = false;
  profile.screenLengthCm = std::nullopt;
  profile.source = ProfileSource::measured;
  profile.device = device;
  profile.created = DateTime::local(now);
  profile.samples = samples;
  // The name as stored: a taken name got a " (2)" suffix.
  const QString stored =
      QString::fromStdString(_store->setActiveProfileCpi(std::move(profile))->name);

  if (_onProfileSaved) _onProfileSaved();
  if (!self) co_return;
  _state->clearSamples();
  _state->setMessage(QString());
  showSnackBar(this, QStringLiteral("已保存档案「%1」，距离不再是估算值").arg(stored), 3000,
               {.width = 320, .textSize = 12.5});
}

QCoro::Task<void> CalibrationPage::_saveSafely() {
  try {
    co_await _save();
  } catch (const std::exception& e) {
    qDebug("[数据] 保存档案失败: %s", e.what());
  } catch (...) {
    qDebug("[数据] 保存档案失败");
  }
}
