// Puts the cloud client behind the shell's cloud slots: the unread counts, the account
// refresh and the notifications panel. Called once at start-up, before the shell shows.
#pragma once

void installCloudShellHooks();
