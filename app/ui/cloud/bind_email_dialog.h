// Binds an e-mail address to the signed-in account with a code mailed to it, so that a
// forgotten password can be reset by e-mail. True when an address was bound and saved;
// false when the user left without binding. It leaves the input method to its opener.
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class OdrixStore;

QCoro::Task<bool> showBindEmailDialog(QPointer<QWidget> context, OdrixStore& store);
