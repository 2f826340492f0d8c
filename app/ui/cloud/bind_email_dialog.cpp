#include "ui/cloud/bind_email_dialog.h"

// Stands in until the dialog itself is built: it binds nothing.
QCoro::Task<bool> showBindEmailDialog(QPointer<QWidget> context, OdrixStore& store) {
  (void)context;
  (void)store;
  co_return false;
}
