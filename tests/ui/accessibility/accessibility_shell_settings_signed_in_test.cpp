// Every action of the settings page, signed in, does what a click does, once. A program
// of its own: the page has the most controls of all.
#include "accessibility_fixture.h"

namespace {

TEST_F(Accessibility, EveryActionOfTheSettingsPageSignedInRunsTheClickOnce) {
  installCloudShellHooks();
  expectEveryActionRunsTheClickOnce(shellScreens(true, ShellPart::settings));
}

}  // namespace
