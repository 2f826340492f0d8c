// The ground every card of the settings page stands on: the store it reads, the page's
// refresh (a change on one card may show on another), its recoloured labels and the toast.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "ui/settings/settings_parts.h"

class OdrixStore;
struct AppConfig;
class QLabel;

// A number typed by the user: decimal text in the C locale's form, finite. None for
// anything else (empty text, "1e999", "inf", "nan", stray characters).
std::optional<double> parseFiniteNumber(const QString& text);

class SettingsCard : public settings_parts::Section {
 public:
  SettingsCard(const QString& title, const QString& subtitle, OdrixStore* store,
               std::function<void()> refreshPage);

  // Reads the store again and updates what the card shows.
  virtual void refresh() {}

  // Colours the card's labels from their colour role (on theme changes).
  void colorLabels();

  // The page goes: its text fields lose the focus while the children go, which is no
  // submission.
  void quiet();

 protected:
  // A plain-text label recoloured with the card; `role` is "muted" or "main".
  QLabel* _label(const QString& text, double px, int weight, QWidget* parent,
                 const char* role = "muted");
  // A text field whose signals stop when the page goes.
  void _quietOnClose(QWidget* edit) { _quietEdits.emplace_back(edit); }

  // A setting takes value through the store, which announces it (the state saves it and
  // applies it); the page shows it. (Defined in settings_card_kit.h, beside the store's
  // definition.)
  template <typename T, typename V>
  void _set(T AppConfig::*field, V value);
  void _refreshPage();
  void _toast(const QString& text);

  OdrixStore* _store;

 private:
  std::function<void()> _onRefreshPage;
  std::vector<QLabel*> _labels;
  std::vector<QPointer<QWidget>> _quietEdits;
};
