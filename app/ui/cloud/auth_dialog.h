// The sign-in and registration dialog: the only way to a cloud login. It stores the token,
// the account fields and the data-owner decision, turns the cloud on and saves before it
// answers true; false when it was closed without signing in.
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class OdrixStore;
class OdrixEngine;

QCoro::Task<bool> showAuthDialog(QPointer<QWidget> context, OdrixStore& store, OdrixEngine* engine,
                                 bool expired = false);
