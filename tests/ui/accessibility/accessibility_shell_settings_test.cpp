// Every action of the settings page, signed out, does what a click does, once. A program
// of its own: the page has the most controls of all.
#include "accessibility_fixture.h"

namespace {

TEST_F(Accessibility, EveryActionOfTheSettingsPageSignedOutRunsTheClickOnce) {
  installCloudShellHooks();
  expectEveryActionRunsTheClickOnce(shellScreens(false, ShellPart::settings));
}

}  // namespace
