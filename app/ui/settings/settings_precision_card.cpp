/*
 * Sets the mouse's CPI from preset chips, from the user's quick values and from a typed number. A
 * chip press or an accepted typed number ends in _changeSensitivity(), which writes to the active
 * profile, while the add field changes only the quick list in the config. refresh() derives the
 * selection from the store and the add chip's state from _addingCpi, so a handler changes the
 * state first and asks for the page refresh afterwards.
 */
#include "ui/settings/settings_precision_card.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "core/quick_cpi.h"
#include "data/store.h"
#include "ui/settings/settings_card_kit.h"
#include "ui/settings/settings_dialog.h"
#include "ui/settings/settings_parts.h"

using namespace settings_parts;

namespace {

// Both ends are allowed, since the checks use < and >: 50 and 60000 pass, 49.9 does not. The
// manual field and the add field share these bounds.
constexpr double kCpiMin = 50;
constexpr double kCpiMax = 60000;

// The presets of the precision card, in their order.
const std::vector<std::pair<QString, double>>& presets() {
  // Built on the first call and kept, so the returned reference stays valid for every caller.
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

}  // namespace

SettingsPrecisionCard::SettingsPrecisionCard(OdrixStore* store, std::function<void()> refreshPage)
    : SettingsCard(
          QString::fromUtf8("鼠标精度"),
          QString::fromUtf8("决定移动多少距离如何换算。系统读不到这个值，只能选、填或实测"), store,
          std::move(refreshPage)) {
  auto* card = this;
  _cpiChipBox = new QWidget(card);
  _cpiChipBox->setObjectName(QString::fromUtf8("cpiChips"));
  _cpiFlow = new FlowLayout(_cpiChipBox, 8);
  for (const auto& [label, value] : presets()) {
    // A lambda can capture a structured binding only from C++20 on; a plain copy works either way.
    const double v = value;
    auto* chip = new ChoiceChip(label, [this, v] { _changeSensitivity(v); });
    _cpiFlow->addWidget(chip);
    _presetChips.emplace_back(v, chip);
  }
  _addChip = addChip([this] { _beginAddCpi(); });
  _addChip->setObjectName(QString::fromUtf8("addCpiChip"));
  _cpiAddField = new CpiAddField([this] { _commitAddCpi(); }, [this] { _cancelAddCpi(); });
  _cpiAddField->setObjectName(QString::fromUtf8("cpiAddField"));
  // Matches _addingCpi, which starts false. From here on refresh() shows either the add chip or
  // this field, not both.
  _cpiAddField->hide();
  _cpiFlow->addWidget(_addChip);
  _cpiFlow->addWidget(_cpiAddField);
  card->body()->addWidget(_cpiChipBox);
  card->body()->addSpacing(14);
  auto* row = hrow(10);
  auto* label = _label(QString::fromUtf8("手动输入："), 12.5, QFont::Normal, card, "main");
  label->setWordWrap(false);
  row->addWidget(label);
  _cpiField = new NumberField(
      {}, [this](const QString& t) { _submitCpi(t); }, card);
  _cpiField->setObjectName(QString::fromUtf8("cpiField"));
  _cpiField->edit()->setAccessibleName(QString::fromUtf8("手动输入"));
  _cpiField->setFixedWidth(110);
  row->addWidget(_cpiField);
  auto* hint =
      _label(QString::fromUtf8("包装盒或官网参数里通常写着 DPI"), 11.5, QFont::Normal, card);
  row->addWidget(hint, 1);
  card->body()->addLayout(row);
  card->body()->addSpacing(14);
  card->body()->addWidget(new InfoBanner(
      QString::fromUtf8("ruler"),
      QString::fromUtf8("用尺子实测一次可以获得最准确的精度。前往「精确测量」页面按向导操作即可。"),
      card));
  _quietOnClose(_cpiField->edit());
  _quietOnClose(_cpiAddField);
  // Filled once, when made, and afterwards only by its own handlers.
  _cpiField->edit()->setText(noDecimals(_store->sensitivityX()));
}

void SettingsPrecisionCard::_rebuildQuickChips() {
  const std::vector<double> quick = dropPresetDuplicates(_store->config.quickCpis, _presetValues());
  // An unchanged list keeps its widgets. This matters when a quick chip's own press leads to a
  // refresh: the chip is not replaced while its handler runs.
  if (quick == _shownQuick && _quickChips.size() == quick.size()) return;
  for (auto& [value, chip] : _quickChips) {
    _cpiFlow->removeWidget(chip);
    chip->hide();
    // Deletion waits for the event loop, so a handler of this chip still on the stack can finish;
    // hide() takes it off the screen until then.
    chip->deleteLater();
  }
  _quickChips.clear();
  // The quick chips stand between the presets and the add chip.
  _cpiFlow->removeWidget(_addChip);
  _cpiFlow->removeWidget(_cpiAddField);
  for (double value : quick) {
    auto* chip = new ChoiceChip(noDecimals(value), [this, value] { _changeSensitivity(value); });
    chip->setObjectName(QString::fromUtf8("quickCpiChip"));
    // The menu is given the value and not the chip, so it still works if the chips are rebuilt
    // while it is open.
    chip->onSecondaryPress = [this, value](QPoint at) { _showQuickCpiMenu(at, value); };
    _cpiFlow->addWidget(chip);
    chip->show();
    _quickChips.emplace_back(value, chip);
  }
  _cpiFlow->addWidget(_addChip);
  _cpiFlow->addWidget(_cpiAddField);
  _shownQuick = quick;
}

// The quick chips are rebuilt first so that the selection below also reaches new ones.
void SettingsPrecisionCard::refresh() {
  _rebuildQuickChips();
  const Profile* active = _store->activeProfile();
  // With no active profile the 800 chip is shown as selected.
  const double cpi = active ? active->cpiX : 800.0;
  // The comparison is exact: a profile at 1600 selects that preset, while 1650 selects nothing
  // unless it is a quick value.
  for (auto& [value, chip] : _presetChips) chip->setSelected(cpi == value);
  for (auto& [value, chip] : _quickChips) chip->setSelected(cpi == value);
  _addChip->setVisible(!_addingCpi);
  _cpiAddField->setVisible(_addingCpi);
  _cpiFlow->invalidate();
}

QCoro::Task<void> SettingsPrecisionCard::_changeSensitivity(double value) {
  // A null result means that no profile took the value; the field text and the message below both
  // depend on it.
  const Profile* active = _store->setActiveProfileCpi(value, value, ProfileSource::manual);
  // Without an active profile nothing holds the value: the field shows what is in use.
  _cpiField->edit()->setText(noDecimals(active ? value : _store->sensitivityX()));
  _refreshPage();
  _toast(active ? QString::fromUtf8("已更新，只影响以后的记录")
                : QString::fromUtf8("没有正在使用的鼠标档案，精度没有改动，仍按 %1 换算")
                      .arg(noDecimals(_store->sensitivityX())));
  // Nothing is awaited, and a QCoro task starts at once, so all of this has run when the call
  // returns. Callers can therefore drop the task.
  co_return;
}

// Text that is no number, or one out of range such as 45, is ignored without a message and stays
// in the field.
void SettingsPrecisionCard::_submitCpi(const QString& text) {
  const std::optional<double> value = parseFiniteNumber(text);
  if (!value || *value < kCpiMin || *value > kCpiMax) return;
  _changeSensitivity(*value);
}

void SettingsPrecisionCard::_beginAddCpi() {
  _addingCpi = true;
  _cpiAddField->clear();
  _refreshPage();
  QPointer<SettingsPrecisionCard> self(this);
  // The field becomes visible only through the refresh, so focus is set one event loop turn later.
  // The flag is tested again because the entry may have been cancelled by then.
  QTimer::singleShot(0, this, [self] {
    if (self && self->_addingCpi) self->_cpiAddField->setFocus(Qt::OtherFocusReason);
  });
}

// Also the way out for each entry that _commitAddCpi() turns down. The flag has to fall before the
// refresh, which reads it.
void SettingsPrecisionCard::_cancelAddCpi() {
  _addingCpi = false;
  _cpiAddField->clear();
  _refreshPage();
}

void SettingsPrecisionCard::_commitAddCpi() {
  // Both ways of ending an entry clear the flag, so a repeated commit does nothing.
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
  // Presets are checked before the quick list: 45 has already failed the range, 800 stops here,
  // and 1250 goes on to be added unless it is stored already.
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
  // Cleared before the write, so that any refresh the write sets off finds the entry finished.
  _addingCpi = false;
  _cpiAddField->clear();
  _set(&AppConfig::quickCpis, addQuickCpi(_store->config.quickCpis, *value));
}

QCoro::Task<void> SettingsPrecisionCard::_showQuickCpiMenu(QPoint globalPos, double value) {
  // The card can be destroyed while the menu is open; this pointer tells after the await.
  QPointer<SettingsPrecisionCard> self(this);
  auto* menu = new QMenu(this);
  menu->setObjectName(QString::fromUtf8("quickCpiMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const AppColors& c = appColors();
  // name() gives #rrggbb, so any alpha in the theme colours is dropped. The colours are read once,
  // when the menu opens.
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
    // The timer has no context object, so it still fires if the menu is deleted first.
    QTimer::singleShot(0, [chosen] { chosen.complete(false); });
    Q_UNUSED(menu);
  });
  // Covers a menu destroyed without hiding, for instance along with the card, so that the
  // coroutine does not wait forever.
  connect(menu, &QObject::destroyed,
          [chosen] { QTimer::singleShot(0, [chosen] { chosen.complete(false); }); });
  menu->popup(globalPos);
  const bool removeIt = co_await chosen;
  if (!removeIt || !self) co_return;
  // The list is read again after the wait, which keeps changes made while the menu was open.
  _set(&AppConfig::quickCpis, removeQuickCpi(_store->config.quickCpis, value));
}
