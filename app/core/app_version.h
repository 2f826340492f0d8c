// The version this program is: the about page shows it and the update check compares the
// service's version with it.
#pragma once

inline constexpr const char kAppVersion[] = "1.2.4";
