// Every action of every section of the shell, signed in (the friends page too), does what
// a click does, once. A program of its own: the walk opens every section and presses each
// control in turn.
#include "accessibility_fixture.h"

namespace {

TEST_F(Accessibility, EveryActionOfEveryShellSectionSignedInRunsTheClickOnce) {
  installCloudShellHooks();
  expectEveryActionRunsTheClickOnce(shellScreens(true));
}

}  // namespace
