// Makes a painted widget that acts on a click a full control: Tab reaches it, Space and
// Enter act like the click, and accessibility reports it with a role (a button unless
// told otherwise) and its accessible name, or its tooltip when it has no name.
#pragma once

#include <QAccessible>
#include <functional>

class QWidget;

void makeActivatable(QWidget* widget, std::function<void()> activate,
                     QAccessible::Role role = QAccessible::Button);
