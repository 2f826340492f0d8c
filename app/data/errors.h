// The two shapes a failure of the data layer takes. A UserError carries the Chinese text
// a screen shows unchanged (a file that cannot be written, a refused move, a place that
// was not found); an InternalError is a fault of the program itself (a broken invariant,
// a library that answers nonsense) that screens report only in general terms.
#pragma once

#include <QString>
#include <stdexcept>

class UserError : public std::runtime_error {
 public:
  explicit UserError(const QString& message);
  QString message() const { return QString::fromUtf8(what()); }
};

class InternalError : public std::runtime_error {
 public:
  explicit InternalError(const std::string& message) : std::runtime_error(message) {}
  explicit InternalError(const QString& message);
};
