// Every action of the first half of the sidebar's entries, signed in, does what a click
// does, once: each entry shows its page and the walk goes back to the first.
#include "accessibility_fixture.h"

namespace {

TEST_F(Accessibility, EveryActionOfTheSidebarEntriesSignedInRunsTheClickOnce) {
  installCloudShellHooks();
  expectEveryActionRunsTheClickOnce(shellScreens(true, ShellPart::entries));
}

}  // namespace
