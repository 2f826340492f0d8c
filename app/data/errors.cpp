/*
 * Stores messages as UTF-8, the encoding UserError::message() decodes.
 */
#include "data/errors.h"

UserError::UserError(const QString& message) : std::runtime_error(message.toStdString()) {}

InternalError::InternalError(const QString& message)
    : std::runtime_error(message.toStdString()) {}
