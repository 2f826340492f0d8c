// Small pieces every card of the settings page builds with: its labels (recoloured from
// their colour role on theme changes), rows, number texts and the dialog answers.
#pragma once

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <exception>
#include <string>

#include "core/format.h"
#include "data/data_relocation.h"
#include "data/store.h"
#include "theme/theme.h"
#include "ui/settings/settings_card.h"
#include "ui/widgets/memo_label.h"

namespace settings_parts {

enum Answer { kNo = 0, kYes = 1 };

inline QString noDecimals(double v) { return QString::fromStdString(fixedText(v, 0)); }
inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

inline QString errorText(const std::exception& e) {
  if (const auto* m = dynamic_cast<const DataMoveException*>(&e)) return m->message;
  if (const auto* s = dynamic_cast<const StoreError*>(&e)) return s->message();
  return QString::fromUtf8(e.what());
}

// A plain-text, wrapping label; `role` is "muted" or "main".
inline QLabel* makeLabel(const QString& text, double px, int weight, QWidget* parent,
                         const char* role = "muted") {
  auto* label = new MemoLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(appFont(px, weight));
  label->setProperty("colorRole", QString::fromLatin1(role));
  return label;
}

inline void colorLabel(QLabel* label) {
  const AppColors& c = appColors();
  const QString role = label->property("colorRole").toString();
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, QColor::fromRgba(role == "main" ? c.textMain : c.textMuted));
  label->setPalette(pal);
}

inline QHBoxLayout* hrow(int spacing = 8) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

}  // namespace settings_parts

// A setting takes value through the store, which announces it (the state applies and saves
// it); the page shows it.
template <typename T, typename V>
void SettingsCard::_set(T AppConfig::*field, V value) {
  _store->setConfig(field, std::move(value));
  _refreshPage();
}
