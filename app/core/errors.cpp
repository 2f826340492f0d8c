/*
 * Rethrows the held exception, which must not be null, and catches UserError before its base
 * std::exception, so its own text takes precedence over what().
 */
#include "core/errors.h"

UserError::UserError(const QString& text) : std::runtime_error(text.toStdString()), message(text) {}

QString saveErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const UserError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("未知错误");
}
