// The journey's milestones and where the total distance stands among them: the fixed list
// of fourteen, merged with the user's own destinations, and the texts of a milestone's
// distance. Pure functions, no widgets.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/models.h"

struct Leg {
  QString name;
  QString icon;
  double km = 0;                    // from the start, not the length of one stretch
  std::optional<std::string> id{};  // a custom destination's id; none when built in
  bool custom() const { return id.has_value(); }
};

// The fourteen built-in milestones, from the start to a full circle around the Earth.
const std::vector<Leg>& builtInLegs();

// Built-in milestones and custom destinations sorted by km; on equal km a built-in one comes
// first and custom ones keep their stored order.
std::vector<Leg> _mergedLegs(const std::vector<CustomLeg>& customLegs);

struct LegPosition {
  int index = 1;        // the milestone the total is heading for (at least 1)
  double fraction = 0;  // covered share of the stretch before it, 0..1
};
// A total exactly at a milestone counts it as reached; at or past the last: (last, 1).
LegPosition _locate(const std::vector<Leg>& legs, double km);

// 10 米 / 42.2 公里 / 2.5 千公里 / 4.0 万公里
QString _kmText(double km);
