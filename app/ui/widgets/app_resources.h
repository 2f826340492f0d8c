// The icon and frame resources live in the static nimbrel_ui library, whose resource
// initialisers a linker may drop: everything that reads ":/icons" or ":/assets" calls this
// first. Safe to call any number of times.
#pragma once

void ensureAppResources();
