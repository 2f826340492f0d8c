/*
 * Gives the settings cards their shared groundwork: strict number parsing, labels recoloured
 * together and text fields silenced before teardown. A label made through _label is remembered in
 * _labels, which is how a later colorLabels() reaches it. Fields are held as QPointer, so quiet()
 * skips one that is already destroyed.
 */
#include "ui/settings/settings_card.h"

#include <QLabel>
#include <charconv>
#include <cmath>
#include <string>

#include "ui/settings/settings_card_kit.h"
#include "ui/widgets/dialog_host.h"

using namespace settings_parts;

std::optional<double> parseFiniteNumber(const QString& text) {
  const std::string s = text.toStdString();
  if (s.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars stops at the first character it cannot use: "12abc" yields 12 with end short of the
  // text, so it is refused. It does accept "inf" and "nan", which isfinite turns away.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

SettingsCard::SettingsCard(const QString& title, const QString& subtitle, OdrixStore* store,
                           std::function<void()> refreshPage)
    : Section(title, subtitle), _store(store), _onRefreshPage(std::move(refreshPage)) {}

void SettingsCard::colorLabels() {
  for (QLabel* label : _labels) colorLabel(label);
}

void SettingsCard::quiet() {
  for (const QPointer<QWidget>& edit : _quietEdits)
    if (edit) edit->blockSignals(true);
}

QLabel* SettingsCard::_label(const QString& text, double px, int weight, QWidget* parent,
                             const char* role) {
  QLabel* label = makeLabel(text, px, weight, parent, role);
  _labels.push_back(label);
  return label;
}

void SettingsCard::_refreshPage() {
  if (_onRefreshPage) _onRefreshPage();
}

void SettingsCard::_toast(const QString& text) {
  showSnackBar(this, text, 2000, {.width = 260, .textSize = 12.5});
}
