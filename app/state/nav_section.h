// The page identifiers of the main window, in this order; the sidebar lists all but
// friends. The state keeps which one the next shell opens on, so they live below the UI.
#pragma once

enum class NavSection {
  overview,
  journey,
  leaderboard,
  friends,
  history,
  weekly,
  hours,
  inputStats,
  calibrate,
  settings,
  about
};
