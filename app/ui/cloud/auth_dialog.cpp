#include "ui/cloud/auth_dialog.h"

// Stands in until the dialog itself is built: nobody is signed in by it.
QCoro::Task<bool> showAuthDialog(QPointer<QWidget> context, OdrixStore& store, OdrixEngine* engine,
                                 bool expired) {
  (void)context;
  (void)store;
  (void)engine;
  (void)expired;
  co_return false;
}
