// Every action of every section of the shell, signed out, does what a click does, once.
// A program of its own: the walk opens every section and presses each control in turn.
#include "accessibility_fixture.h"

namespace {

TEST_F(Accessibility, EveryActionOfEveryShellSectionSignedOutRunsTheClickOnce) {
  installCloudShellHooks();
  expectEveryActionRunsTheClickOnce(shellScreens(false));
}

}  // namespace
