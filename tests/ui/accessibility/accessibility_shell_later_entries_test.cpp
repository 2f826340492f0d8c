// Every action of the second half of the sidebar's entries, signed out, does what a click
// does, once: each entry shows its page and the walk goes back to the first.
#include "accessibility_fixture.h"

namespace {

TEST_F(Accessibility, EveryActionOfTheLaterSidebarEntriesSignedOutRunsTheClickOnce) {
  installCloudShellHooks();
  expectEveryActionRunsTheClickOnce(shellScreens(false, ShellPart::laterEntries));
}

}  // namespace
