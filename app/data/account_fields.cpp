#include "data/account_fields.h"

#include <QString>

std::string boundedText(const std::string& text, std::size_t maxUnits) {
  // UTF-8 never takes fewer bytes than UTF-16 takes code units.
  if (text.size() <= maxUnits) return text;
  const QString s = QString::fromStdString(text);
  if (std::size_t(s.size()) <= maxUnits) return text;
  qsizetype cut = qsizetype(maxUnits);
  if (cut > 0 && s.at(cut - 1).isHighSurrogate()) --cut;
  return s.left(cut).toStdString();
}
