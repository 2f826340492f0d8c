// Texts of a widget tree as a person reads them (RoleLabel plain texts, labels, buttons),
// in layout order; for tests and for the screenshots' checks.
#pragma once

#include <QStringList>

class QWidget;

QStringList visibleTexts(const QWidget* root);
