// Linked into every screen test program: snack bars stay until a newer one replaces them,
// so a test reads the same snack on a loaded machine as on an idle one.
#include "ui/widgets/dialog_host.h"

namespace {

[[maybe_unused]] const bool kHeld = (holdSnackBars(true), true);

}  // namespace
