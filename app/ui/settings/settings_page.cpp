#include "ui/settings/settings_page.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

#include "data/backup.h"
#include "data/data_relocation.h"
#include "data/date_time.h"
#include "data/quick_cpi.h"
#include "data/store.h"
#include "format.h"
#include "ui/settings/settings_dialog.h"
#include "ui/settings/settings_parts.h"
#include "ui/settings/settings_platform.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/page_scroll.h"

using namespace settings_parts;

namespace {

constexpr double kCpiMin = 50;
constexpr double kCpiMax = 60000;

// The presets of the precision card, in their order.
const std::vector<std::pair<QString, double>>& presets() {
  static const std::vector<std::pair<QString, double>> list = {
      {QString::fromUtf8("普通办公鼠标"), 800}, {QString::fromUtf8("游戏鼠标"), 1600},
      {QString::fromUtf8("400"), 400},          {QString::fromUtf8("1000"), 1000},
      {QString::fromUtf8("1200"), 1200},        {QString::fromUtf8("1800"), 1800}};
  return list;
}

std::vector<double> _presetValues() {
  std::vector<double> v;
  for (const auto& [label, value] : presets()) v.push_back(value);
  return v;
}

QString noDecimals(double v) { return QString::fromStdString(fixedText(v, 0)); }
QString q(const std::string& s) { return QString::fromStdString(s); }
QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

QString errorText(const std::exception& e) {
  if (const auto* m = dynamic_cast<const DataMoveException*>(&e)) return m->message;
  if (const auto* s = dynamic_cast<const StoreError*>(&e)) return s->message();
  return QString::fromUtf8(e.what());
}

// "YYYY-MM-DD_HHmm" in local time.
QString localStamp(std::chrono::system_clock::time_point t) {
  const std::tm tm = localCalendar(t);
  return QString::fromUtf8("%1-%2-%3_%4%5")
      .arg(tm.tm_year + 1900)
      .arg(tm.tm_mon + 1, 2, 10, QLatin1Char('0'))
      .arg(tm.tm_mday, 2, 10, QLatin1Char('0'))
      .arg(tm.tm_hour, 2, 10, QLatin1Char('0'))
      .arg(tm.tm_min, 2, 10, QLatin1Char('0'));
}

QString absoluteOf(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

enum Answer { kNo = 0, kYes = 1 };

void colorLabel(QLabel* label);

}  // namespace

std::optional<double> parseFiniteNumber(const QString& text) {
  const std::string s = text.toStdString();
  if (s.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string cleanupCutoffKey(std::chrono::system_clock::time_point now, int keep) {
  return dateKey(now - std::chrono::hours{24} * std::max(keep, 1));
}

std::vector<std::string> cleanupDates(const OdrixStore& store, int keep) {
  std::vector<std::string> out;
  const std::string cutoff = cleanupCutoffKey(store.now(), keep);
  for (const auto& [date, record] : store.dayBuckets())
    if (keep > 366 || date <= cutoff) out.push_back(date);
  std::sort(out.begin(), out.end());
  return out;
}

SettingsPage::SettingsPage(OdrixStore* store, ThemeMode themeMode, AppPalette palette,
                           std::function<void(ThemeMode)> onSetThemeMode,
                           std::function<void(AppPalette)> onSetPalette,
                           std::function<void()> onConfigChanged,
                           std::function<QCoro::Task<ResendResult>()> onResendAllDays,
                           std::function<QCoro::Task<std::optional<ReconcileReport>>()> onReconcile,
                           std::function<void()> onRestartOnboarding, QWidget* parent)
    : QWidget(parent),
      _store(store),
      _themeModeInput(themeMode),
      _paletteInput(palette),
      _onSetThemeMode(std::move(onSetThemeMode)),
      _onSetPalette(std::move(onSetPalette)),
      _onConfigChanged(std::move(onConfigChanged)),
      _onResendAllDays(std::move(onResendAllDays)),
      _onReconcile(std::move(onReconcile)),
      _onRestartOnboarding(std::move(onRestartOnboarding)),
      _themeMode(themeMode),
      _palette(palette) {
  setObjectName(QString::fromUtf8("settingsPage"));
  _build();
  // The two fields are filled once, here, and afterwards only by the page's own handlers.
  _goalField->edit()->setText(noDecimals(_store->config.goalCm / 100));
  _cpiField->edit()->setText(noDecimals(_store->sensitivityX()));
  refresh();
  // Colours follow the theme; a refresh (every tick's rebuild) leaves them alone.
  const auto recolor = [this] {
    for (QLabel* label : _labels) colorLabel(label);
  };
  recolor();
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, recolor);
}

SettingsPage::~SettingsPage() {
  // The fields lose the focus while the children go; that is no submission.
  for (QObject* edit :
       {static_cast<QObject*>(_goalField->edit()), static_cast<QObject*>(_cpiField->edit()),
        static_cast<QObject*>(_cpiAddField)})
    edit->blockSignals(true);
}

void SettingsPage::setThemeInputs(ThemeMode themeMode, AppPalette palette) {
  if (themeMode != _themeModeInput) _themeMode = themeMode;
  if (palette != _paletteInput) _palette = palette;
  _themeModeInput = themeMode;
  _paletteInput = palette;
  refresh();
}

// ---------------------------------------------------------------- building

namespace {

QLabel* makeLabel(const QString& text, double px, int weight, QWidget* parent,
                  const char* role = "muted") {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(appFont(px, weight));
  label->setProperty("colorRole", QString::fromLatin1(role));
  return label;
}

void colorLabel(QLabel* label) {
  const AppColors& c = appColors();
  const QString role = label->property("colorRole").toString();
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, QColor::fromRgba(role == "main" ? c.textMain : c.textMuted));
  label->setPalette(pal);
}

QHBoxLayout* hrow(int spacing = 8) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

}  // namespace

void SettingsPage::_build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QString::fromUtf8("settingsScroll"));
  setUpPageScroll(scroll);
  outer->addWidget(scroll);

  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  // A click anywhere on the page takes the focus from a text field, which submits it.
  content->setFocusPolicy(Qt::ClickFocus);
  _column = new QVBoxLayout(content);
  _column->setContentsMargins(28, 24, 28, 24);
  _column->setSpacing(14);
  auto* title = makeLabel(QString::fromUtf8("设置"), 20, QFont::Bold, content, "main");
  _labels.push_back(title);
  _column->addWidget(title);
  _column->addSpacing(4);
  _column->addWidget(_buildGoalCard());
  _column->addWidget(_buildAppearanceCard());
  _column->addWidget(_buildRangeCard());
  _column->addWidget(_buildStartupCard());
  _column->addWidget(_buildPrecisionCard());
  _column->addWidget(_buildDataCard());
  _column->addWidget(_buildAboutCard());
  _column->addStretch(1);
  scroll->setWidget(content);
}

QWidget* SettingsPage::_buildGoalCard() {
  auto* card =
      new _Section(QString::fromUtf8("每日目标"), QString::fromUtf8("完成度会显示在概览的圆环上"));
  auto* chipsBox = new QWidget(card);
  auto* flow = new FlowLayout(chipsBox, 8);
  static const std::vector<std::pair<QString, double>> goals = {
      {QString::fromUtf8("500 米"), 50000},
      {QString::fromUtf8("1 公里"), 100000},
      {QString::fromUtf8("2 公里"), 200000},
      {QString::fromUtf8("5 公里"), 500000},
      {QString::fromUtf8("不设目标"), 0}};
  for (const auto& [label, value] : goals) {
    const double v = value;
    auto* chip = new _Chip(label, [this, v] {
      _apply([v](AppConfig& c) { c.goalCm = v; });
      _goalField->edit()->setText(noDecimals(v / 100));
    });
    flow->addWidget(chip);
    _goalChips.emplace_back(v, chip);
  }
  card->body()->addWidget(chipsBox);
  card->body()->addSpacing(14);
  auto* row = hrow(10);
  auto* label = makeLabel(QString::fromUtf8("自定义："), 12.5, QFont::Normal, card, "main");
  label->setWordWrap(false);
  _labels.push_back(label);
  row->addWidget(label);
  _goalField = new _NumberField(
      QString::fromUtf8("米"), [this](const QString& t) { _submitGoal(t); }, card);
  _goalField->setObjectName(QString::fromUtf8("goalField"));
  _goalField->edit()->setAccessibleName(QString::fromUtf8("自定义"));
  _goalField->setFixedWidth(110);
  row->addWidget(_goalField);
  _goalStatus = makeLabel({}, 12, QFont::Normal, card);
  _goalStatus->setObjectName(QString::fromUtf8("goalStatus"));
  _labels.push_back(_goalStatus);
  row->addWidget(_goalStatus, 1);
  card->body()->addLayout(row);
  return card;
}

QWidget* SettingsPage::_buildAppearanceCard() {
  auto* card =
      new _Section(QString::fromUtf8("外观"), QString::fromUtf8("切换后立即生效，并记住你的选择"));
  auto* themes = hrow();
  for (const auto& [mode, label] : std::vector<std::pair<ThemeMode, QString>>{
           {ThemeMode::light, QString::fromUtf8("浅色")},
           {ThemeMode::dark, QString::fromUtf8("深色")},
           {ThemeMode::system, QString::fromUtf8("跟随系统")}}) {
    const ThemeMode m = mode;
    auto* chip = new _Chip(label, [this, m] { _pickThemeMode(m); });
    themes->addWidget(chip);
    _themeChips.emplace_back(m, chip);
  }
  themes->addStretch(1);
  card->body()->addLayout(themes);
  card->body()->addSpacing(12);
  auto* palettes = hrow();
  for (const auto& [pal, label, dot] : std::vector<std::tuple<AppPalette, QString, QRgb>>{
           {AppPalette::classic, QString::fromUtf8("经典橙"), 0xFFFF7A45},
           {AppPalette::green, QString::fromUtf8("护眼绿"), 0xFF3E9B4F}}) {
    const AppPalette p = pal;
    auto* chip = new _Chip(
        label, [this, p] { _pickPalette(p); }, dot);
    palettes->addWidget(chip);
    _paletteChips.emplace_back(p, chip);
  }
  palettes->addStretch(1);
  card->body()->addLayout(palettes);
  card->body()->addSpacing(16);
  _micaRow = new _SwitchRow(
      QString::fromUtf8("sparkle"), QString::fromUtf8("Mica 云母背景"),
      QString::fromUtf8("Windows 11 原生质感，窗口背景随桌面壁纸柔和变化。需要 Win11 22H2 "
                        "以上，不支持时会静默保持纯色背景"),
      [this](bool v) { _apply([v](AppConfig& c) { c.micaEnabled = v; }); }, card);
  card->body()->addWidget(_micaRow);
  return card;
}

QWidget* SettingsPage::_buildRangeCard() {
  auto* card = new _Section(QString::fromUtf8("图表默认范围"),
                            QString::fromUtf8("打开应用时概览默认显示多少天"));
  auto* row = hrow();
  for (int days : {7, 14, 30}) {
    auto* chip = new _Chip(QString::fromUtf8("%1 天").arg(days),
                           [this, days] { _apply([days](AppConfig& c) { c.rangeDays = days; }); });
    row->addWidget(chip);
    _rangeChips.emplace_back(days, chip);
  }
  row->addStretch(1);
  card->body()->addLayout(row);
  return card;
}

QWidget* SettingsPage::_buildStartupCard() {
  auto* card =
      new _Section(QString::fromUtf8("启动与托盘"),
                   QString::fromUtf8("这软件的价值在于\"一直在后台默默记\"，所以托盘默认开启"));
  auto add = [&](const char* icon, const QString& title, const QString& subtitle,
                 std::function<void(bool)> onChanged) {
    auto* row =
        new _SwitchRow(QString::fromLatin1(icon), title, subtitle, std::move(onChanged), card);
    if (card->body()->count() > 0) card->body()->addSpacing(14);
    card->body()->addWidget(row);
    return row;
  };
  _trayRow = add("dock", QString::fromUtf8("托盘常驻"),
                 QString::fromUtf8("关闭主窗口后继续在后台记录，托盘留一个图标"),
                 [this](bool v) { _apply([v](AppConfig& c) { c.trayEnabled = v; }); });
  _autostartRow = add("power", QString::fromUtf8("开机自动启动"),
                      QString::fromUtf8("登录 Windows 后自动在后台开始记录，默认关闭"),
                      [this](bool v) { _apply([v](AppConfig& c) { c.autostart = v; }); });
  _keyStatsRow = add("keyboard", QString::fromUtf8("按键统计"),
                     QString::fromUtf8("只统计每个键按下的次数，不记顺序和内容，默认关闭"),
                     [this](bool v) { _apply([v](AppConfig& c) { c.keyStatsEnabled = v; }); });
  _geocodeRow = add("map_pin", QString::fromUtf8("在线查询目的地距离"),
                    QString::fromUtf8("旅程页「自定义目的地」的搜索功能。查询时只把地名文本发给 "
                                      "OpenStreetMap，不发送其他任何内容，默认关闭"),
                    [this](bool v) { _apply([v](AppConfig& c) { c.geocodeEnabled = v; }); });
  _cloudRow =
      add("cloud", QString::fromUtf8("云功能"),
          QString::fromUtf8("参与排行榜、数据云端存储，不会侵扰用户隐私；首次引导时也会询问。"
                            "关闭即完全离线，重新打开无需重新登录"),
          [this](bool v) { _toggleCloud(v); });
  _overlayRow =
      add("pin", QString::fromUtf8("桌面悬浮窗"),
          QString::fromUtf8("常驻桌面前台的迷你胶囊，随时瞟一眼今日里程与目标进度；左键打开主界面，"
                            "拖动改位置，右键菜单可隐藏"),
          [this](bool v) { _apply([v](AppConfig& c) { c.overlayEnabled = v; }); });
  _clickThroughRow = add(
      "eye_off", QString::fromUtf8("鼠标穿透"),
      QString::fromUtf8("开启后悬浮窗对鼠标完全透明，不挡任何操作；想再调整它请回到这里或托盘菜单"),
      [this](bool v) { _apply([v](AppConfig& c) { c.overlayClickThrough = v; }); });
  return card;
}

QWidget* SettingsPage::_buildPrecisionCard() {
  auto* card = new _Section(
      QString::fromUtf8("鼠标精度"),
      QString::fromUtf8("决定移动多少距离如何换算。系统读不到这个值，只能选、填或实测"));
  _cpiChipBox = new QWidget(card);
  _cpiChipBox->setObjectName(QString::fromUtf8("cpiChips"));
  _cpiFlow = new FlowLayout(_cpiChipBox, 8);
  for (const auto& [label, value] : presets()) {
    const double v = value;
    auto* chip = new _Chip(label, [this, v] { _changeSensitivity(v); });
    _cpiFlow->addWidget(chip);
    _presetChips.emplace_back(v, chip);
  }
  _addChip = new _AddChip([this] { _beginAddCpi(); });
  _addChip->setObjectName(QString::fromUtf8("addCpiChip"));
  _cpiAddField = new _CpiAddField([this] { _commitAddCpi(); }, [this] { _cancelAddCpi(); });
  _cpiAddField->setObjectName(QString::fromUtf8("cpiAddField"));
  _cpiAddField->hide();
  _cpiFlow->addWidget(_addChip);
  _cpiFlow->addWidget(_cpiAddField);
  card->body()->addWidget(_cpiChipBox);
  card->body()->addSpacing(14);
  auto* row = hrow(10);
  auto* label = makeLabel(QString::fromUtf8("手动输入："), 12.5, QFont::Normal, card, "main");
  label->setWordWrap(false);
  _labels.push_back(label);
  row->addWidget(label);
  _cpiField = new _NumberField(
      {}, [this](const QString& t) { _submitCpi(t); }, card);
  _cpiField->setObjectName(QString::fromUtf8("cpiField"));
  _cpiField->edit()->setAccessibleName(QString::fromUtf8("手动输入"));
  _cpiField->setFixedWidth(110);
  row->addWidget(_cpiField);
  auto* hint =
      makeLabel(QString::fromUtf8("包装盒或官网参数里通常写着 DPI"), 11.5, QFont::Normal, card);
  _labels.push_back(hint);
  row->addWidget(hint, 1);
  card->body()->addLayout(row);
  card->body()->addSpacing(14);
  card->body()->addWidget(new _InfoBanner(
      QString::fromUtf8("ruler"),
      QString::fromUtf8("用尺子实测一次可以获得最准确的精度。前往「精确测量」页面按向导操作即可。"),
      card));
  return card;
}

QWidget* SettingsPage::_buildDataCard() {
  auto* card =
      new _Section(QString::fromUtf8("数据"),
                   QString::fromUtf8("绿色版：整个文件夹拷走就能带走全部数据，不写系统目录"));
  auto* body = card->body();
  _dirLabel = makeLabel({}, 11.5, QFont::Normal, card);
  _dirLabel->setObjectName(QString::fromUtf8("dataDirPath"));
  QFont mono = _dirLabel->font();
  mono.setFamilies({QString::fromUtf8("Consolas"), QString::fromUtf8("DejaVu Sans Mono"),
                    QString::fromUtf8("monospace")});
  mono.setPixelSize(12);
  _dirLabel->setFont(mono);
  _dirLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  _labels.push_back(_dirLabel);
  body->addWidget(_dirLabel);
  body->addSpacing(10);

  auto buttons = [&](std::vector<_Button*> list) {
    auto* box = new QWidget(card);
    auto* flow = new FlowLayout(box, 8);
    for (_Button* b : list) flow->addWidget(b);
    return box;
  };
  body->addWidget(buttons({
      new _Button(QString::fromUtf8("folder"), QString::fromUtf8("打开数据文件夹"),
                  [this] { _openFolder(_store->dir()); }),
      new _Button(QString::fromUtf8("copy"), QString::fromUtf8("复制路径"),
                  [this] { _copyPath(); }),
      new _Button(QString::fromUtf8("move_folder"), QString::fromUtf8("更改数据位置…"),
                  [this] { _changeDataDir(); }),
  }));
  body->addSpacing(10);
  _dayCountLabel = makeLabel({}, 11.5, QFont::Normal, card);
  _dayCountLabel->setObjectName(QString::fromUtf8("dayCount"));
  _labels.push_back(_dayCountLabel);
  body->addWidget(_dayCountLabel);

  auto heading = [&](QWidget* parent, QVBoxLayout* into, const QString& text) {
    into->addSpacing(16);
    auto* h = makeLabel(text, 12.5, QFont::DemiBold, parent, "main");
    _labels.push_back(h);
    into->addWidget(h);
    into->addSpacing(6);
  };
  auto explain = [&](QWidget* parent, QVBoxLayout* into, const QString& text) {
    auto* t = makeLabel(text, 11.5, QFont::Normal, parent);
    _labels.push_back(t);
    into->addWidget(t);
    into->addSpacing(10);
  };

  heading(card, body, QString::fromUtf8("备份与恢复"));
  explain(
      card, body,
      QString::fromUtf8(
          "备份 = 一份含全部记录的 json 文件。「导出并分享」会弹出系统共享面板（能发到哪些应用由 "
          "Windows 决定，微信/QQ 桌面版通常不在列表里——那就用「另存为」存到桌面，再直接拖给微信/QQ "
          "窗口）。「导出备份」把快照留在上面的数据文件夹里，换电脑时整个文件夹拷过去，再在新机器上"
          "选"
          "「从备份恢复」。"));
  body->addWidget(buttons({
      new _Button(QString::fromUtf8("share"), QString::fromUtf8("导出并分享"),
                  [this] { _exportAndShare(); }),
      new _Button(QString::fromUtf8("backup"), QString::fromUtf8("导出备份"),
                  [this] { _exportBackup(); }),
      new _Button(QString::fromUtf8("save"), QString::fromUtf8("另存为…"), [this] { _exportAs(); }),
      new _Button(QString::fromUtf8("restore"), QString::fromUtf8("从备份恢复"),
                  [this] { _restoreBackup(); }),
      new _Button(QString::fromUtf8("open_file"), QString::fromUtf8("从文件恢复"),
                  [this] { _restoreFromFile(); }),
  }));

  _cloudBlock = new QWidget(card);
  _cloudBlock->setObjectName(QString::fromUtf8("cloudSyncBlock"));
  auto* cloud = new QVBoxLayout(_cloudBlock);
  cloud->setContentsMargins(0, 0, 0, 0);
  cloud->setSpacing(0);
  heading(_cloudBlock, cloud, QString::fromUtf8("云端同步"));
  explain(_cloudBlock, cloud,
          QString::fromUtf8("本机有些天可能没传到云端（比如那几天断网、或者换过设备）。如果发现旅程"
                            "页有、排行榜却没有，"
                            "点这里把本机记录重新推一遍。不会修改任何数据，也不会重复计算。"));
  auto* cloudButtons = new QWidget(_cloudBlock);
  auto* cloudFlow = new FlowLayout(cloudButtons, 8);
  cloudFlow->addWidget(new _Button(QString::fromUtf8("check_list"),
                                   QString::fromUtf8("检查云端是否缺天"),
                                   [this] { _reconcile(); }));
  cloudFlow->addWidget(new _Button(QString::fromUtf8("cloud_upload"),
                                   QString::fromUtf8("重新上传本机记录"),
                                   [this] { _resendAllDays(); }));
  cloud->addWidget(cloudButtons);
  body->addWidget(_cloudBlock);

  heading(card, body, QString::fromUtf8("清理历史"));
  explain(card, body,
          QString::fromUtf8("只保留最近的数据，更早的记录将被永久删除。操作不可撤销。"));
  auto* cleanBox = new QWidget(card);
  auto* cleanFlow = new FlowLayout(cleanBox, 8);
  for (int keep : {3, 7, 14, 30}) {
    // Never shown selected, whatever was chosen before.
    cleanFlow->addWidget(new _Chip(QString::fromUtf8("保留 %1 天").arg(keep),
                                   [this, keep] { _confirmCleanup(keep); }));
  }
  cleanFlow->addWidget(new _Button(QString::fromUtf8("delete"), QString::fromUtf8("清理全部数据"),
                                   [this] { _confirmCleanup(0); }));
  body->addWidget(cleanBox);
  return card;
}

QWidget* SettingsPage::_buildAboutCard() {
  auto* card = new _Section(QString::fromUtf8("关于"), {});
  auto* body = card->body();
  auto* heading =
      makeLabel(QString::fromUtf8("Nimbrel · 开发版"), 12.5, QFont::DemiBold, card, "main");
  _labels.push_back(heading);
  body->addWidget(heading);
  body->addSpacing(6);
  auto* lines = makeLabel(
      QString::fromUtf8("· 只记录鼠标移动的距离，不记录你点了什么、打了什么字\n"
                        "· 默认不记录按键；开启按键统计后只统计每个键的次数，不记顺序和内容\n"
                        "· 数据留在这台电脑上；登录云账号后只上传每日汇总与资料，不上传操作内容"),
      11.5, QFont::Normal, card);
  _labels.push_back(lines);
  body->addWidget(lines);
  body->addSpacing(12);
  for (auto* b : {new _Button(QString::fromUtf8("privacy"), QString::fromUtf8("隐私政策"),
                              [this] { SettingsPlatform::current().openPrivacyPolicy(this); }),
                  new _Button(QString::fromUtf8("person_off"), QString::fromUtf8("账号与注销"),
                              [this] { _openAccount(); }),
                  new _Button(QString::fromUtf8("restart"), QString::fromUtf8("重新运行首次引导"),
                              [this] { _confirmRestartOnboarding(); })}) {
    auto* row = hrow();
    row->addWidget(b);
    row->addStretch(1);
    body->addLayout(row);
    body->addSpacing(8);
  }
  return card;
}

void SettingsPage::_rebuildQuickChips() {
  const std::vector<double> quick = dropPresetDuplicates(_store->config.quickCpis, _presetValues());
  if (quick == _shownQuick && _quickChips.size() == quick.size()) return;
  for (auto& [value, chip] : _quickChips) {
    _cpiFlow->removeWidget(chip);
    chip->hide();
    chip->deleteLater();
  }
  _quickChips.clear();
  // The quick chips stand between the presets and the add chip.
  _cpiFlow->removeWidget(_addChip);
  _cpiFlow->removeWidget(_cpiAddField);
  for (double value : quick) {
    auto* chip = new _Chip(noDecimals(value), [this, value] { _changeSensitivity(value); });
    chip->setObjectName(QString::fromUtf8("quickCpiChip"));
    chip->onSecondaryPress = [this, value](QPoint at) { _showQuickCpiMenu(at, value); };
    _cpiFlow->addWidget(chip);
    chip->show();
    _quickChips.emplace_back(value, chip);
  }
  _cpiFlow->addWidget(_addChip);
  _cpiFlow->addWidget(_cpiAddField);
  _shownQuick = quick;
}

void SettingsPage::refresh() {
  const AppConfig& c = _store->config;
  for (auto& [value, chip] : _goalChips) chip->setSelected(c.goalCm == value);
  _goalStatus->setText(c.goalCm > 0 ? QString::fromUtf8("当前 ") + q(formatDistance(c.goalCm))
                                    : QString::fromUtf8("当前未设目标"));
  for (auto& [mode, chip] : _themeChips) chip->setSelected(mode == _themeMode);
  for (auto& [pal, chip] : _paletteChips) chip->setSelected(pal == _palette);
  _micaRow->setValue(c.micaEnabled);
  for (auto& [days, chip] : _rangeChips) chip->setSelected(c.rangeDays == days);
  _trayRow->setValue(c.trayEnabled);
  _autostartRow->setValue(c.autostart);
  _keyStatsRow->setValue(c.keyStatsEnabled);
  _geocodeRow->setValue(c.geocodeEnabled);
  _cloudRow->setValue(c.cloudEnabled);
  _overlayRow->setValue(c.overlayEnabled);
  _clickThroughRow->setValue(c.overlayClickThrough);
  _clickThroughRow->setVisible(c.overlayEnabled);

  _rebuildQuickChips();
  const Profile* active = _store->activeProfile();
  const double cpi = active ? active->cpiX : 800.0;
  for (auto& [value, chip] : _presetChips) chip->setSelected(cpi == value);
  for (auto& [value, chip] : _quickChips) chip->setSelected(cpi == value);
  _addChip->setVisible(!_addingCpi);
  _cpiAddField->setVisible(_addingCpi);
  _cpiFlow->invalidate();

  _dirLabel->setText(_store->dir());
  _dayCountLabel->setText(QString::fromUtf8("共 %1 天记录，累计 %2")
                              .arg(_store->dayBuckets().size())
                              .arg(q(formatDistance(_store->totalCm()))));
  _cloudBlock->setVisible(cloudActive(c) && dataBelongsTo(c.dataOwnerId, c.cloudId));
}

// ---------------------------------------------------------------- shared routines

void SettingsPage::_apply(const std::function<void(AppConfig&)>& change) {
  change(_store->config);
  refresh();
  _store->markConfigDirty();
  if (_onConfigChanged) _onConfigChanged();
}

void SettingsPage::_toast(const QString& text) { showSnackBar(this, text, 2000); }

// ---------------------------------------------------------------- goal, appearance, start-up

void SettingsPage::_submitGoal(const QString& text) {
  // A text that is no finite number leaves the goal as it was: an infinite goal could not
  // even be written to the configuration file.
  const std::optional<double> metres = parseFiniteNumber(text);
  if (!metres || *metres < 0) return;
  const double cm = *metres * 100;
  if (!std::isfinite(cm)) return;
  _apply([cm](AppConfig& c) { c.goalCm = cm; });
}

void SettingsPage::_pickThemeMode(ThemeMode mode) {
  if (mode != _themeMode) {
    _themeMode = mode;
    refresh();
  }
  if (_onSetThemeMode) _onSetThemeMode(mode);
}

void SettingsPage::_pickPalette(AppPalette palette) {
  if (palette != _palette) {
    _palette = palette;
    refresh();
  }
  if (_onSetPalette) _onSetPalette(palette);
}

QCoro::Task<void> SettingsPage::_toggleCloud(bool value) {
  QPointer<SettingsPage> self(this);
  try {
    if (value) {
      if (!isSignedIn(_store->config)) {
        auto dialog = SettingsPlatform::current().showAuthDialog;
        bool ok = false;
        if (dialog) ok = co_await dialog(this, _store, _engine);
        if (!self) co_return;
        if (!ok) {
          refresh();
          co_return;
        }
      }
      _apply([](AppConfig& c) {
        c.cloudEnabled = true;
        c.cloudPromptDismissed = false;
      });
    } else {
      _apply([](AppConfig& c) { c.cloudEnabled = false; });
    }
  } catch (const std::exception& e) {
    qDebug("[云端] %s", e.what());
  }
}

// ---------------------------------------------------------------- mouse precision

QCoro::Task<void> SettingsPage::_changeSensitivity(double value) {
  Profile* active = nullptr;
  for (Profile& p : _store->profiles)
    if (p.id == _store->config.activeProfileId) {
      active = &p;
      break;
    }
  if (active) {
    active->cpiX = value;
    active->cpiY = value;
    active->source = ProfileSource::manual;
    _store->markProfilesDirty();
    _cpiField->edit()->setText(noDecimals(value));
  } else {
    // Nothing holds the value: the field keeps showing what is in use.
    _cpiField->edit()->setText(noDecimals(_store->sensitivityX()));
  }
  refresh();
  if (_onConfigChanged) _onConfigChanged();
  _toast(active ? QString::fromUtf8("已更新，只影响以后的记录")
                : QString::fromUtf8("没有正在使用的鼠标档案，精度没有改动，仍按 %1 换算")
                      .arg(noDecimals(_store->sensitivityX())));
  co_return;
}

void SettingsPage::_submitCpi(const QString& text) {
  const std::optional<double> value = parseFiniteNumber(text);
  if (!value || *value < kCpiMin || *value > kCpiMax) return;
  _changeSensitivity(*value);
}

void SettingsPage::_beginAddCpi() {
  _addingCpi = true;
  _cpiAddField->clear();
  refresh();
  QPointer<SettingsPage> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->_addingCpi) self->_cpiAddField->setFocus(Qt::OtherFocusReason);
  });
}

void SettingsPage::_cancelAddCpi() {
  _addingCpi = false;
  _cpiAddField->clear();
  refresh();
}

void SettingsPage::_commitAddCpi() {
  if (!_addingCpi) return;
  const QString text = _cpiAddField->text().trimmed();
  if (text.isEmpty()) {
    _cancelAddCpi();
    return;
  }
  const std::optional<double> value = parseFiniteNumber(text);
  if (!value) {
    _cancelAddCpi();
    _toast(QString::fromUtf8("请输入一个数字"));
    return;
  }
  if (*value < kCpiMin || *value > kCpiMax) {
    _cancelAddCpi();
    _toast(QString::fromUtf8("精度应在 %1~%2 之间").arg(noDecimals(kCpiMin), noDecimals(kCpiMax)));
    return;
  }
  if (quickCpiContains(_presetValues(), *value)) {
    _cancelAddCpi();
    _toast(QString::fromUtf8("上面已经有 %1 了").arg(noDecimals(*value)));
    return;
  }
  if (quickCpiContains(_store->config.quickCpis, *value)) {
    _cancelAddCpi();
    _toast(QString::fromUtf8("已经加过了"));
    return;
  }
  _store->config.quickCpis = addQuickCpi(_store->config.quickCpis, *value);
  _addingCpi = false;
  _cpiAddField->clear();
  refresh();
  _store->markConfigDirty();
  if (_onConfigChanged) _onConfigChanged();
}

QCoro::Task<void> SettingsPage::_showQuickCpiMenu(QPoint globalPos, double value) {
  QPointer<SettingsPage> self(this);
  auto* menu = new QMenu(this);
  menu->setObjectName(QString::fromUtf8("quickCpiMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const AppColors& c = appColors();
  menu->setStyleSheet(
      QString::fromUtf8("QMenu{background:%1;border:1px solid %2;border-radius:8px;padding:4px;}"
                        "QMenu::item{min-height:30px;padding:0 14px 0 8px;color:%3;}"
                        "QMenu::item:selected{background:%4;border-radius:6px;}")
          .arg(QColor::fromRgba(c.card).name(), QColor::fromRgba(c.border).name(),
               QColor::fromRgba(c.textMain).name(), QColor::fromRgba(c.hover).name()));
  menu->setFont(appFont(12));
  QAction* remove =
      menu->addAction(QIcon(iconPixmap(QString::fromUtf8("close"), QColor::fromRgba(c.textMuted),
                                       13, devicePixelRatioF())),
                      QString::fromUtf8("移出"));
  Completion<bool> chosen;
  connect(remove, &QAction::triggered, menu, [chosen] { chosen.complete(true); });
  // The menu hides before its action fires: decide once the action had its turn.
  connect(menu, &QMenu::aboutToHide, menu, [chosen, menu] {
    QTimer::singleShot(0, [chosen] { chosen.complete(false); });
    Q_UNUSED(menu);
  });
  connect(menu, &QObject::destroyed,
          [chosen] { QTimer::singleShot(0, [chosen] { chosen.complete(false); }); });
  menu->popup(globalPos);
  const bool removeIt = co_await chosen;
  if (!removeIt || !self) co_return;
  _store->config.quickCpis = removeQuickCpi(_store->config.quickCpis, value);
  refresh();
  _store->markConfigDirty();
  if (_onConfigChanged) _onConfigChanged();
}

// ---------------------------------------------------------------- data folder

QCoro::Task<void> SettingsPage::_openFolder(QString path) {
  const auto open = SettingsPlatform::current().openFolder;
  const std::optional<QString> error =
      open ? open(path) : QString::fromUtf8("没有能打开文件夹的文件管理器");
  if (error) _toast(QString::fromUtf8("打开失败：") + *error);
  co_return;
}

QCoro::Task<void> SettingsPage::_copyPath() {
  QGuiApplication::clipboard()->setText(_store->dir());
  _toast(QString::fromUtf8("路径已复制"));
  co_return;
}

QCoro::Task<void> SettingsPage::_changeDataDir() {
  QPointer<SettingsPage> self(this);
  OdrixStore* store = _store;
  const auto onConfigChanged = _onConfigChanged;
  const QString startDir = store->dir();
  try {
    const auto choose = SettingsPlatform::current().chooseFolder;
    const QString confirmText = QString::fromUtf8("放到这个文件夹");
    std::optional<QString> chosen;
    if (choose) chosen = co_await choose(this, confirmText);
    if (!chosen || chosen->isEmpty() || !self) co_return;
    const QString target = *chosen;
    if (absoluteOf(target) == absoluteOf(store->dir())) {
      _toast(QString::fromUtf8("这就是当前的数据文件夹"));
      co_return;
    }
    const QString source = store->dir();
    const QString dlgTitle1 = QString::fromUtf8("更改数据位置");
    QWidget* dlgContent1 = dialogText(
        QString::fromUtf8("把数据从\n") + source + QString::fromUtf8("\n搬到\n") + target +
        QString::fromUtf8("\n\n· 会先把数据完整复制过去并逐文件校验，成功了才切换；\n"
                          "· 原文件夹里的数据**不会删除**，你确认新位置没问题后可自行清理；\n"
                          "· 目标文件夹必须是空的。"));
    std::vector<DialogAction> dlgActions1 = {{QString::fromUtf8("取消"), kNo},
                                             {QString::fromUtf8("开始搬迁"), kYes, true}};
    const std::optional<int> answer =
        co_await showDialog(this, dlgTitle1, dlgContent1, std::move(dlgActions1));
    if (answer != kYes || !self) co_return;
    const DataMoveResult result = co_await copyDataDir(source, target);
    co_await writeDataDirOverride(target);
    // The copy carried credential.enc, but the token is written again in the new place so
    // the new folder holds the token in use, not whatever the old file held.
    store->markTokenDirty();
    co_await store->relocate(target);
    if (onConfigChanged) onConfigChanged();
    if (!self) co_return;
    refresh();
    const QString dlgTitle2 = QString::fromUtf8("已搬好");
    QWidget* dlgContent2 = dialogText(
        QString::fromUtf8("%1 个文件（%2）已搬到\n").arg(result.fileCount).arg(result.sizeText()) +
        target +
        QString::fromUtf8(
            "\n\n已经生效，不用重启。原文件夹里的那份还在，确认新位置一切正常后可以自己删掉。"));
    std::vector<DialogAction> dlgActions2 = {{QString::fromUtf8("知道了"), kYes, true}};
    co_await showDialog(this, dlgTitle2, dlgContent2, std::move(dlgActions2));
  } catch (const DataMoveException& e) {
    if (store->dir() != startDir && onConfigChanged) onConfigChanged();
    if (self) {
      refresh();
      _toast(e.message);
    }
  } catch (const std::exception& e) {
    // A save that failed after the switch leaves the store in the new place: the
    // application state still hears of it.
    if (store->dir() != startDir && onConfigChanged) onConfigChanged();
    if (self) {
      refresh();
      _toast(QString::fromUtf8("搬迁失败：") + errorText(e));
    }
  }
}

// ---------------------------------------------------------------- backups

QCoro::Task<void> SettingsPage::_exportAndShare() {
  QPointer<SettingsPage> self(this);
  QString file;
  try {
    const QString folder = shareBackupFolder();
    file = co_await exportBackupTo(*_store, folder);
    if (!self) co_return;
    const auto share = SettingsPlatform::current().shareFile;
    const bool shared =
        share &&
        share(file, QString::fromUtf8("Nimbrel备份"),
              QString::fromUtf8("Nimbrel的备份文件。换机时在新设备上选「从文件恢复」导入。"));
    if (!shared)
      _toast(QString::fromUtf8("已导出到 ") + fileNameOf(file) +
             QString::fromUtf8("，可手动拖到微信/QQ 窗口发送"));
  } catch (const std::exception& e) {
    if (!self) co_return;
    if (file.isEmpty())
      _toast(QString::fromUtf8("导出失败，请检查存储空间"));
    else
      _toast(QString::fromUtf8("已导出到 ") + fileNameOf(file) +
             QString::fromUtf8("，可手动拖到微信/QQ 窗口发送"));
  }
}

QCoro::Task<void> SettingsPage::_exportBackup() {
  QPointer<SettingsPage> self(this);
  try {
    const QString file = co_await exportBackup(*_store);
    if (self) _toast(QString::fromUtf8("已备份：") + fileNameOf(file));
  } catch (const std::exception&) {
    if (self) _toast(QString::fromUtf8("备份失败，请检查磁盘空间"));
  }
}

QCoro::Task<void> SettingsPage::_exportAs() {
  QPointer<SettingsPage> self(this);
  try {
    const QString suggested = QString::fromUtf8("nimbrel_backup_") + localStamp(_store->now()) +
                              QString::fromUtf8(".json");
    const auto choose = SettingsPlatform::current().chooseSaveFile;
    std::optional<QString> path;
    if (choose) path = co_await choose(this, suggested);
    if (!path || path->isEmpty() || !self) co_return;
    const QString file = co_await exportBackupToPath(*_store, *path);
    if (self) _toast(QString::fromUtf8("已保存：") + fileNameOf(file));
  } catch (const std::exception&) {
    if (self) _toast(QString::fromUtf8("保存失败，请检查目标位置"));
  }
}

QCoro::Task<void> SettingsPage::_restoreBackup() {
  QPointer<SettingsPage> self(this);
  std::vector<QString> files;
  try {
    files = co_await listBackups(_store->dir());
  } catch (const std::exception& e) {
    if (self) _toast(QString::fromUtf8("读不了数据文件夹：") + errorText(e));
    co_return;
  }
  if (!self) co_return;
  if (files.empty()) {
    _toast(QString::fromUtf8("数据文件夹里还没有备份文件"));
    co_return;
  }
  auto* list = new QWidget;
  list->setObjectName(QString::fromUtf8("backupList"));
  list->setMinimumWidth(372);  // as wide as the 420 frame holds inside its padding
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(2);
  for (size_t i = 0; i < files.size(); ++i) {
    auto* row = new QToolButton(list);
    row->setObjectName(QString::fromUtf8("backupRow"));
    row->setText(fileNameOf(files[i]));
    row->setIcon(
        QIcon(iconPixmap(QString::fromUtf8("document"), QColor::fromRgba(appColors().textMuted), 16,
                         devicePixelRatioF())));
    row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->setAutoRaise(true);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setFont(appFont(12.5));
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(
        QString::fromUtf8("QToolButton{color:%1;text-align:left;padding:6px 4px;border:none;}"
                          "QToolButton:hover{background:%2;border-radius:6px;}")
            .arg(QColor::fromRgba(appColors().textMain).name(),
                 QColor::fromRgba(appColors().hover).name()));
    const int index = int(i) + 100;
    connect(row, &QToolButton::clicked, row, [row, index] { closeDialogWith(row, index); });
    rows->addWidget(row);
  }
  const QString dlgTitle3 = QString::fromUtf8("选择备份文件");
  std::vector<DialogAction> dlgActions3 = {{QString::fromUtf8("取消"), kNo}};
  const std::optional<int> picked =
      co_await showDialog(this, dlgTitle3, list, std::move(dlgActions3));
  if (!picked || *picked < 100 || !self) co_return;
  const QString file = files[size_t(*picked - 100)];
  try {
    co_await _restoreFrom(file, fileNameOf(file));
  } catch (const std::exception& e) {
    if (self) _toast(QString::fromUtf8("恢复失败：") + errorText(e));
  }
}

QCoro::Task<void> SettingsPage::_restoreFromFile() {
  QPointer<SettingsPage> self(this);
  try {
    const auto choose = SettingsPlatform::current().chooseOpenFile;
    std::optional<QString> file;
    if (choose) file = co_await choose(this);
    if (!file || file->isEmpty() || !self) co_return;
    co_await _restoreFrom(*file, fileNameOf(*file));
  } catch (const std::exception&) {
    if (self) _toast(QString::fromUtf8("打不开这个文件"));
  }
}

QCoro::Task<void> SettingsPage::_restoreFrom(QString file, QString name) {
  QPointer<SettingsPage> self(this);
  OdrixStore* store = _store;
  const auto onConfigChanged = _onConfigChanged;
  const QString dlgTitle4 = QString::fromUtf8("从备份恢复");
  QWidget* dlgContent4 =
      dialogText(QString::fromUtf8("将恢复 ") + name +
                 QString::fromUtf8("。\n与已有记录同一天的，保留里程更大的那份，不会重复累加。"));
  std::vector<DialogAction> dlgActions4 = {{QString::fromUtf8("取消"), kNo},
                                           {QString::fromUtf8("恢复"), kYes, true}};
  const std::optional<int> answer =
      co_await showDialog(this, dlgTitle4, dlgContent4, std::move(dlgActions4));
  if (answer != kYes || !self) co_return;
  const std::optional<BackupContent> content = co_await readBackup(file);
  if (!self) co_return;
  if (!content) {
    _toast(QString::fromUtf8("备份文件已损坏，或不是Nimbrel的备份"));
    co_return;
  }
  const std::vector<std::string> adopted = restoreOrigin(*store, content->origin);
  const int n = store->importBackupRecords(content->records);
  store->markConfigDirty();
  std::optional<QString> saveError;
  try {
    co_await store->save();
  } catch (const std::exception& e) {
    saveError = errorText(e);
  }
  if (onConfigChanged) onConfigChanged();
  if (!self) co_return;
  refresh();
  if (saveError) {
    // The records are in memory and reach the disk with the next save that succeeds.
    _toast(QString::fromUtf8("已恢复，但保存失败：") + *saveError);
    co_return;
  }
  const auto has = [&](const char* key) {
    return std::find(adopted.begin(), adopted.end(), key) != adopted.end();
  };
  if (n == 0 && adopted.empty())
    _toast(QString::fromUtf8("备份里的记录都已存在"));
  else if (has("device_id"))
    _toast(QString::fromUtf8("已恢复 %1 天记录（沿用原设备标识）").arg(n));
  else if (n == 0)
    _toast(QString::fromUtf8("已同步备份里的账号信息"));
  else
    _toast(QString::fromUtf8("已恢复 %1 天记录").arg(n));
}

// ---------------------------------------------------------------- cloud checks and clean-up

QString SettingsPage::_preview(const std::vector<std::string>& dates) {
  QStringList shown;
  for (size_t i = 0; i < dates.size() && i < 6; ++i) shown << q(dates[i]);
  QString text = shown.join(QString::fromUtf8("、"));
  if (dates.size() >= 7) text += QString::fromUtf8(" 等 %1 天").arg(dates.size());
  return text;
}

QCoro::Task<void> SettingsPage::_reconcile() {
  QPointer<SettingsPage> self(this);
  std::optional<ReconcileReport> report;
  try {
    if (_onReconcile) report = co_await _onReconcile();
  } catch (const std::exception& e) {
    qDebug("[云端] %s", e.what());
  }
  if (!self) co_return;
  if (!report) {
    _toast(!cloudActive(_store->config)
               ? QString::fromUtf8(
                     "查不了：云功能没开或未登录。如果刚才还登着，可能是登录已过期——重新登录即可。")
               : QString::fromUtf8("查不了：网络不通，或本机记录不属于当前账号"));
    co_return;
  }
  auto* content = new QWidget;
  content->setObjectName(QString::fromUtf8("reconcileReport"));
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  if (report->isConsistent()) {
    col->addWidget(
        dialogText(QString::fromUtf8("本机和云端一致，共 %1 天。").arg(report->both.size())));
  } else {
    if (!report->localOnly.empty()) {
      col->addWidget(dialogText(
          QString::fromUtf8("本机有、云端没有：%1 天").arg(report->localOnly.size()), true, false));
      col->addWidget(dialogText(_preview(report->localOnly)));
    }
    if (!report->cloudOnly.empty()) {
      col->addWidget(dialogText(
          QString::fromUtf8("云端有、本机没有：%1 天").arg(report->cloudOnly.size()), true, false));
      col->addWidget(dialogText(_preview(report->cloudOnly)));
      col->addWidget(dialogText(QString::fromUtf8("可能是另一台设备的记录，不必处理。")));
    }
  }
  std::vector<DialogAction> actions;
  if (!report->localOnly.empty()) actions.push_back({QString::fromUtf8("重新上传"), kYes});
  actions.push_back({QString::fromUtf8("知道了"), kNo, true});
  const QString dlgTitle5 = QString::fromUtf8("对账结果");
  QWidget* dlgContent5 = content;
  std::vector<DialogAction> dlgActions5 = actions;
  const std::optional<int> answer =
      co_await showDialog(this, dlgTitle5, dlgContent5, std::move(dlgActions5));
  if (answer == kYes && self) co_await _resendAllDays();
}

QCoro::Task<void> SettingsPage::_resendAllDays() {
  QPointer<SettingsPage> self(this);
  const size_t n = _store->dayBuckets().size();
  if (n == 0) {
    _toast(QString::fromUtf8("本机还没有记录"));
    co_return;
  }
  const QString dlgTitle6 = QString::fromUtf8("重新上传本机记录");
  QWidget* dlgContent6 =
      dialogText(QString::fromUtf8(
                     "会把本机的 %1 天记录再推一遍到云端。\n同一天同设备是覆盖写入，不会重复累加。")
                     .arg(n));
  std::vector<DialogAction> dlgActions6 = {{QString::fromUtf8("取消"), kNo},
                                           {QString::fromUtf8("重新上传"), kYes, true}};
  const std::optional<int> answer =
      co_await showDialog(this, dlgTitle6, dlgContent6, std::move(dlgActions6));
  if (answer != kYes || !self) co_return;
  ResendResult result;
  try {
    if (_onResendAllDays) result = co_await _onResendAllDays();
  } catch (const std::exception& e) {
    result = {QString::fromUtf8("上传失败：") + errorText(e), false};
  }
  if (!self) co_return;
  if (_onConfigChanged) _onConfigChanged();
  _toast(result.message);
}

QCoro::Task<void> SettingsPage::_confirmCleanup(int keep) {
  QPointer<SettingsPage> self(this);
  // The date shown is the one the pruning itself stops at (a day in the data's calendar).
  const QString cutoff = q(cleanupCutoffKey(_store->now(), keep));
  const size_t days = _store->dayBuckets().size();
  auto* content = new QWidget;
  content->setObjectName(QString::fromUtf8("cleanupText"));
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  col->addWidget(dialogText(
      keep != 0 ? QString::fromUtf8("将删除 %1 及之前的所有记录，只保留最近 %2 天的数据。")
                      .arg(cutoff)
                      .arg(keep)
                : QString::fromUtf8("这将删除今天之前（含昨天）的全部记录，今天的记录会保留。"),
      false, false));
  col->addWidget(dialogText(QString::fromUtf8("当前共 %1 天记录，累计 %2。此操作不可撤销。")
                                .arg(days)
                                .arg(q(formatDistance(_store->totalCm())))));
  col->addWidget(
      dialogText(QString::fromUtf8("会删除其中 %1 天。").arg(cleanupDates(*_store, keep).size())));
  const QString dlgTitle7 =
      keep != 0 ? QString::fromUtf8("清理历史数据") : QString::fromUtf8("清理历史数据（保留今天）");
  QWidget* dlgContent7 = content;
  std::vector<DialogAction> dlgActions7 = {
      {QString::fromUtf8("取消"), kNo},
      {keep != 0 ? QString::fromUtf8("确认清理") : QString::fromUtf8("确认删除"), kYes, true}};
  const std::optional<int> answer =
      co_await showDialog(this, dlgTitle7, dlgContent7, std::move(dlgActions7));
  if (answer != kYes || !self) co_return;
  const int removed = _store->pruneOlderThan(keep);
  _apply([](AppConfig&) {});
  if (self) _toast(QString::fromUtf8("已清理 %1 天记录").arg(removed));
}

// ---------------------------------------------------------------- about

QCoro::Task<void> SettingsPage::_openAccount() {
  QPointer<SettingsPage> self(this);
  try {
    const SettingsPlatform& p = SettingsPlatform::current();
    bool changed = false;
    if (isSignedIn(_store->config)) {
      if (p.showProfileDialog) changed = co_await p.showProfileDialog(this, _store, _engine);
    } else if (p.showAuthDialog) {
      changed = co_await p.showAuthDialog(this, _store, _engine);
    }
    if (!self) co_return;
    refresh();
    if (changed && _onConfigChanged) _onConfigChanged();
  } catch (const std::exception& e) {
    qDebug("[云端] %s", e.what());
  }
}

QCoro::Task<void> SettingsPage::_confirmRestartOnboarding() {
  const auto onRestart = _onRestartOnboarding;
  const QString dlgTitle8 = QString::fromUtf8("重新运行首次引导？");
  QWidget* dlgContent8 = dialogText(
      QString::fromUtf8("会重新问一遍鼠标类型和每日目标。\n已经记录的历史数据不会丢失。"));
  std::vector<DialogAction> dlgActions8 = {{QString::fromUtf8("取消"), kNo},
                                           {QString::fromUtf8("开始"), kYes, true}};
  const std::optional<int> answer =
      co_await showDialog(this, dlgTitle8, dlgContent8, std::move(dlgActions8));
  if (answer == kYes && onRestart) onRestart();
}
