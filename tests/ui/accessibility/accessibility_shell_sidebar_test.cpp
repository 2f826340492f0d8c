// Every action of the rest of the sidebar (friends, bell, account card, theme), signed out,
// does what a click does, once (the entries have a program of their own).
#include "accessibility_fixture.h"

namespace {

TEST_F(Accessibility, EveryActionOfTheRestOfTheSidebarSignedOutRunsTheClickOnce) {
  installCloudShellHooks();
  expectEveryActionRunsTheClickOnce(shellScreens(false, ShellPart::sidebar));
}

}  // namespace
