/*
 * Registers both resource sets once, guarded by a function-local static.
 */
#include "ui/widgets/app_resources.h"

#include <QtGlobal>

static void initResourcesOnce() {
  Q_INIT_RESOURCE(icons);
  Q_INIT_RESOURCE(frames);
}

void ensureAppResources() {
  static const bool done = (initResourcesOnce(), true);
  (void)done;
}
