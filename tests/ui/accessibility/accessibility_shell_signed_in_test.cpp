// Every action of every page of the shell but the settings, signed in (the friends page
// too), does what a click does, once (the sidebar and the settings have programs of their
// own).
#include "accessibility_fixture.h"

namespace {

TEST_F(Accessibility, EveryActionOfEveryShellPageSignedInRunsTheClickOnce) {
  installCloudShellHooks();
  expectEveryActionRunsTheClickOnce(shellScreens(true, ShellPart::pages));
}

}  // namespace
