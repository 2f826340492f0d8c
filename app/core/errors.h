// The two shapes a failure of the data layer takes. A UserError carries the Chinese text
// a screen shows unchanged (a file that cannot be written, a refused move, a place that
// was not found); an InternalError is a fault below what the user did (a library that
// answers nonsense, a copy the system broke off) that screens report with their own text
// and the log keeps.
#pragma once

#include <QString>
#include <exception>
#include <stdexcept>
#include <string>

// The text of a UserError; read as a value (e.message) or called (e.message()).
class ShownText : public QString {
 public:
  explicit ShownText(const QString& text) : QString(text) {}
  const QString& operator()() const { return *this; }
};

class UserError : public std::runtime_error {
 public:
  explicit UserError(const QString& text);

  ShownText message;
};

class InternalError : public std::runtime_error {
 public:
  explicit InternalError(const std::string& text) : std::runtime_error(text) {}
  explicit InternalError(const char* text) : std::runtime_error(text) {}
  explicit InternalError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The text a failure shows the user: a UserError's own text, any other error's description.
QString saveErrorText(const std::exception_ptr& error);
