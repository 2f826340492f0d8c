// The tray's stored tooltip text, shared by both platform layers. It lives from load to
// unload, survives disabling, and is read by the tray thread and by callers.
#pragma once

#include <string>

namespace odrix {

inline constexpr size_t kTrayTooltipUnits = 127;

// Stores the tooltip from a UTF-8 argument: "Nimbrel" when it is null, empty or
// converts to nothing.
void storeTrayTooltip(const char* utf8);

// The stored text cut to what the icon can carry, never splitting a surrogate pair.
std::u16string trayTooltipForIcon();

}  // namespace odrix
