/*
 * Holds the milestone table and the arithmetic on it. The merged list is a copy of the built-in
 * table with the user's entries sorted in by distance, and the position lookup walks such a list,
 * so it relies on ascending km. Distance text is independent of both and only picks a unit and a
 * number of decimals.
 */
#include "ui/pages/journey_route.h"

#include <algorithm>
#include <cmath>

#include "core/format.h"

const std::vector<Leg>& builtInLegs() {
  // Built on the first call and shared afterwards; callers get a reference to this one table.
  static const std::vector<Leg> legs = {
      {QStringLiteral("出发点"), QStringLiteral("flag_outlined"), 0.0},
      {QStringLiteral("走出房间"), QStringLiteral("door"), 0.01},
      {QStringLiteral("绕小区一圈"), QStringLiteral("houses"), 0.5},
      {QStringLiteral("穿过城区"), QStringLiteral("city"), 2.0},
      {QStringLiteral("城市环线"), QStringLiteral("refresh"), 10.0},
      {QStringLiteral("一场马拉松"), QStringLiteral("directions_walk"), 42.195},
      {QStringLiteral("北京→天津"), QStringLiteral("train"), 120.0},
      {QStringLiteral("天津→济南"), QStringLiteral("train"), 400.0},
      {QStringLiteral("千里之行"), QStringLiteral("rocket"), 1000.0},
      {QStringLiteral("横跨半个中国"), QStringLiteral("flight_takeoff"), 2500.0},
      {QStringLiteral("川藏线"), QStringLiteral("terrain"), 4600.0},
      {QStringLiteral("丝绸之路"), QStringLiteral("signpost"), 8000.0},
      {QStringLiteral("横贯大陆"), QStringLiteral("map"), 15000.0},
      {QStringLiteral("绕地球一圈"), QStringLiteral("public"), 40075.0},
  };
  return legs;
}

std::vector<Leg> _mergedLegs(const std::vector<CustomLeg>& customLegs) {
  // A copy, so the appending and sorting below leave the shared table untouched.
  std::vector<Leg> legs = builtInLegs();
  if (customLegs.empty()) return legs;
  for (const CustomLeg& c : customLegs) {
    // The fourth value is what makes custom() true; built-in entries leave it out.
    legs.push_back({QString::fromStdString(c.name), QStringLiteral("place_outlined"), c.km, c.id});
  }
  // Built-in ones come first in the list, so a stable sort keeps them ahead on equal km.
  std::stable_sort(legs.begin(), legs.end(),
                   [](const Leg& a, const Leg& b) { return a.km < b.km; });
  return legs;
}

LegPosition _locate(const std::vector<Leg>& legs, double x) {
  // Starts at 1 because each stretch needs a predecessor. With the built-in list, 5 km first falls
  // below the 10 km entry at index 4, whose stretch starts at 2 km, giving {4, 3/8}.
  for (size_t i = 1; i < legs.size(); ++i) {
    if (x < legs[i].km) {
      const double span = legs[i].km - legs[i - 1].km;
      double f = span > 0 ? (x - legs[i - 1].km) / span : 0.0;
      if (!(f >= 0)) f = 0;  // also NaN
      return {int(i), std::min(1.0, f)};
    }
  }
  // No milestone lies ahead. The index stays at least 1 even for a list of one or none, so using
  // it as a subscript needs two entries.
  return {std::max(1, int(legs.size()) - 1), 1.0};
}

QString _kmText(double x) {
  auto fixed = [](double v, int d) { return QString::fromStdString(fixedText(v, d)); };
  if (x < 1) return fixed(x * 1000, 0) + QStringLiteral(" 米");
  // The larger unit is tested first, so 15000 reads 1.5 万公里 and not 15.0 千公里.
  if (x >= 10000) return fixed(x / 10000, 1) + QStringLiteral(" 万公里");
  if (x >= 1000) return fixed(x / 1000, 1) + QStringLiteral(" 千公里");
  const bool whole = std::floor(x) == x;
  return fixed(x, whole ? 0 : 1) + QStringLiteral(" 公里");
}
