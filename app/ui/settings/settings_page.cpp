#include "ui/settings/settings_page.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "data/store.h"
#include "ui/settings/settings_about_card.h"
#include "ui/settings/settings_appearance_card.h"
#include "ui/settings/settings_card_kit.h"
#include "ui/settings/settings_goal_card.h"
#include "ui/settings/settings_parts.h"
#include "ui/settings/settings_precision_card.h"
#include "ui/settings/settings_range_card.h"
#include "ui/settings/settings_startup_card.h"
#include "ui/widgets/after_first_paint.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/page_scroll.h"

namespace {

// A click anywhere on the page takes the focus from a text field, which submits it; the
// page itself takes none.
class ClickSubmits : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      QWidget* f = QApplication::focusWidget();
      if (f && static_cast<QWidget*>(watched)->isAncestorOf(f)) f->clearFocus();
    }
    return false;
  }
};

}  // namespace

using namespace settings_parts;

namespace {
constexpr size_t kCardCount = 7;
}  // namespace

SettingsPage::SettingsPage(OdrixStore* store, ThemeMode themeMode, AppPalette palette,
                           SettingsActions actions, QWidget* parent)
    : QWidget(parent),
      _store(store),
      _actions(std::move(actions)),
      _themeModeInput(themeMode),
      _paletteInput(palette) {
  setObjectName(QString::fromUtf8("settingsPage"));
  _build();
  refresh();
  // Colours follow the theme; a refresh (every tick's rebuild) leaves them alone.
  const auto recolor = [this] {
    colorLabel(_title);
    for (SettingsCard* card : _cards) card->colorLabels();
  };
  recolor();
  connect(&ThemeBus::instance(), &ThemeBus::changed, this, recolor);
}

SettingsPage::~SettingsPage() {
  for (SettingsCard* card : _cards) card->quiet();
}

void SettingsPage::setDialogs(Guarded<AppDialogs> dialogs) {
  _dialogs = dialogs;
  if (_startupCard) _startupCard->setDialogs(dialogs);
  if (_aboutCard) _aboutCard->setDialogs(dialogs);
}

void SettingsPage::setThemeInputs(ThemeMode themeMode, AppPalette palette) {
  if (_appearanceCard) _appearanceCard->setThemeInputs(themeMode, palette);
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
  content->installEventFilter(new ClickSubmits(content));
  _column = new QVBoxLayout(content);
  _column->setContentsMargins(28, 24, 28, 24);
  _column->setSpacing(14);
  _title = makeLabel(QString::fromUtf8("设置"), 20, QFont::Bold, content, "main");
  _column->addWidget(_title);
  _column->addSpacing(4);
  // Cards until the window's height is covered, each measured at the window's width (no
  // less than the column's, so no taller than laid out): the first frame shows only built
  // cards; the rest follow it.
  const QWidget* frame = window();
  int bottom = 24 + _title->sizeHint().height() + 4;
  while (_cards.size() < kCardCount && bottom < frame->height()) {
    _addCard(_cards.size());
    const QWidget* card = _cards.back();
    bottom += 14 + (card->hasHeightForWidth() ? card->heightForWidth(frame->width())
                                              : card->sizeHint().height());
  }
  _column->addStretch(1);
  scroll->setWidget(content);
  if (_cards.size() < kCardCount) {
    // The scroll bar the whole page has, shown from the first frame.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    afterFirstPaint(this, [this, scroll] {
      _buildRest();
      scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    });
  }
}

void SettingsPage::_addCard(size_t index) {
  const auto refreshPage = [this] { refresh(); };
  SettingsCard* card = nullptr;
  switch (index) {
    case 0:
      card = new SettingsGoalCard(_store, refreshPage);
      break;
    case 1:
      card = _appearanceCard =
          new SettingsAppearanceCard(_store, refreshPage, _themeModeInput, _paletteInput,
                                     _actions.setThemeMode, _actions.setPalette);
      break;
    case 2:
      card = new SettingsRangeCard(_store, refreshPage);
      break;
    case 3:
      card = _startupCard = new SettingsStartupCard(_store, refreshPage);
      _startupCard->setDialogs(_dialogs);
      break;
    case 4:
      card = new SettingsPrecisionCard(_store, refreshPage);
      break;
    case 5:
      card = new SettingsDataCard(_store, refreshPage, _actions);
      break;
    default:
      card = _aboutCard = new SettingsAboutCard(_store, refreshPage, _actions.configChanged,
                                                _actions.restartOnboarding);
      _aboutCard->setDialogs(_dialogs);
      break;
  }
  // Before the stretch once the page is built.
  _column->insertWidget(2 + int(index), card);
  _cards.push_back(card);
}

void SettingsPage::_buildRest() {
  // The rest goes right behind the built part in the focus chain, as if built with it,
  // whatever the window made meanwhile.
  QWidget* last = lastFocusableIn(_column->parentWidget());
  const size_t firstNew = _cards.size();
  while (_cards.size() < kCardCount) _addCard(_cards.size());
  for (size_t i = firstNew; i < _cards.size(); ++i) last = chainAfter(last, _cards[i]);
  refresh();
  for (size_t i = firstNew; i < _cards.size(); ++i) _cards[i]->colorLabels();
}

void SettingsPage::refresh() {
  // Only the cards built so far.
  for (SettingsCard* card : _cards) card->refresh();
}
