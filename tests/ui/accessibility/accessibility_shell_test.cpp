// Every action of every page of the shell but the settings, signed out, does what a click
// does, once (the sidebar and the settings have programs of their own).
#include "accessibility_fixture.h"

namespace {

TEST_F(Accessibility, EveryActionOfEveryShellPageSignedOutRunsTheClickOnce) {
  installCloudShellHooks();
  expectEveryActionRunsTheClickOnce(shellScreens(false, ShellPart::pages));
}

}  // namespace
