#include "ui/settings/settings_page.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

#include "data/store.h"
#include "ui/settings/settings_card_kit.h"
#include "ui/settings/settings_parts.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/page_scroll.h"

using namespace settings_parts;

std::optional<double> parseFiniteNumber(const QString& text) {
  const std::string s = text.toStdString();
  if (s.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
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


void SettingsPage::refresh() {
  _refreshGoalCard();
  _refreshAppearanceCard();
  _refreshRangeCard();
  _refreshStartupCard();
  _refreshPrecisionCard();
  _refreshDataCard();
}

// ---------------------------------------------------------------- shared routines

void SettingsPage::_toast(const QString& text) { showSnackBar(this, text, 2000); }
