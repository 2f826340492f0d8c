#include "ui/settings/settings_page.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

#include "data/store.h"
#include "ui/widgets/after_first_paint.h"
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
  for (QWidget* edit : {static_cast<QWidget*>(_goalField ? _goalField->edit() : nullptr),
                        static_cast<QWidget*>(_cpiField ? _cpiField->edit() : nullptr),
                        static_cast<QWidget*>(_cpiAddField)})
    if (edit) edit->blockSignals(true);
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
  // Cards until the window's height is covered, each measured at the window's width (no
  // less than the column's, so no taller than laid out): the first frame shows only built
  // cards; the rest follow it.
  const QWidget* frame = window();
  int bottom = 24 + title->sizeHint().height() + 4;
  while (_cardsBuilt < 7 && bottom < frame->height()) {
    _addCard(_cardsBuilt);
    const QWidget* card = _column->itemAt(_column->count() - 1)->widget();
    bottom += 14 + (card->hasHeightForWidth() ? card->heightForWidth(frame->width())
                                              : card->sizeHint().height());
  }
  _column->addStretch(1);
  scroll->setWidget(content);
  if (_cardsBuilt < 7) {
    // The scroll bar the whole page has, shown from the first frame.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    afterFirstPaint(this, [this, scroll] {
      _buildRest();
      scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    });
  }
}

void SettingsPage::_addCard(size_t index) {
  QWidget* card = nullptr;
  switch (index) {
    case 0: card = _buildGoalCard(); break;
    case 1: card = _buildAppearanceCard(); break;
    case 2: card = _buildRangeCard(); break;
    case 3: card = _buildStartupCard(); break;
    case 4: card = _buildPrecisionCard(); break;
    case 5: card = _buildDataCard(); break;
    default: card = _buildAboutCard(); break;
  }
  // Before the stretch once the page is built.
  _column->insertWidget(2 + int(index), card);
  _cardsBuilt = index + 1;
  // The two fields are filled once, when made, and afterwards only by their own handlers.
  if (index == 0) _goalField->edit()->setText(noDecimals(_store->config.goalCm / 100));
  if (index == 4) _cpiField->edit()->setText(noDecimals(_store->sensitivityX()));
}

void SettingsPage::_buildRest() {
  // The rest goes right behind the built part in the focus chain, as if built with it,
  // whatever the window made meanwhile.
  QWidget* last = lastFocusableIn(_column->parentWidget());
  const size_t firstNew = _cardsBuilt;
  const size_t labelsBefore = _labels.size();
  while (_cardsBuilt < 7) _addCard(_cardsBuilt);
  for (size_t i = firstNew; i < _cardsBuilt; ++i)
    last = chainAfter(last, _column->itemAt(int(2 + i))->widget());
  refresh();
  for (size_t i = labelsBefore; i < _labels.size(); ++i) colorLabel(_labels[i]);
}

void SettingsPage::refresh() {
  // Only the cards built so far (the about card has nothing to refresh).
  for (size_t i = 0; i < _cardsBuilt; ++i) {
    switch (i) {
      case 0: _refreshGoalCard(); break;
      case 1: _refreshAppearanceCard(); break;
      case 2: _refreshRangeCard(); break;
      case 3: _refreshStartupCard(); break;
      case 4: _refreshPrecisionCard(); break;
      case 5: _refreshDataCard(); break;
      default: break;
    }
  }
}

// ---------------------------------------------------------------- shared routines

void SettingsPage::_toast(const QString& text) { showSnackBar(this, text, 2000); }
