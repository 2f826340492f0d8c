#include "core/errors.h"

UserError::UserError(const QString& text) : std::runtime_error(text.toStdString()), message(text) {}
