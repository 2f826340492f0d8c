/*
 * Builds the sidebar's table once and answers label lookups from it. navLabel walks the same table
 * the sidebar is built from, so an entry's text is written in one place and a renamed entry
 * changes everywhere its label is looked up.
 */
#include "ui/shell/nav_entries.h"

const std::vector<NavGroup>& navGroups() {
  // Built at the first call and kept until the program ends, so the returned reference and
  // pointers into it stay valid.
  static const std::vector<NavGroup> groups = {
      {QStringLiteral("常规"),
       {{NavSection::overview, QStringLiteral("dashboard_outlined"), QStringLiteral("概览")},
        {NavSection::journey, QStringLiteral("route_outlined"), QStringLiteral("旅程")},
        {NavSection::leaderboard, QStringLiteral("emoji_events_outlined"),
         QStringLiteral("排行榜")},
        {NavSection::history, QStringLiteral("bar_chart_outlined"), QStringLiteral("历史")},
        {NavSection::weekly, QStringLiteral("insights_outlined"), QStringLiteral("本周小结")},
        {NavSection::hours, QStringLiteral("schedule_outlined"), QStringLiteral("时段分析")},
        {NavSection::inputStats, QStringLiteral("keyboard_outlined"), QStringLiteral("输入统计")}}},
      {QStringLiteral("鼠标"),
       {{NavSection::calibrate, QStringLiteral("straighten"), QStringLiteral("精确测量")}}},
      {QStringLiteral("其他"),
       {{NavSection::settings, QStringLiteral("settings_outlined"), QStringLiteral("设置")},
        {NavSection::about, QStringLiteral("info_outline"), QStringLiteral("关于•个性")}}},
  };
  return groups;
}

QString navLabel(NavSection section) {
  // Must be answered before the search: no group lists friends, so the loop would end in the empty
  // label.
  if (section == NavSection::friends) return QStringLiteral("好友");
  for (const NavGroup& g : navGroups())
    for (const NavEntry& e : g.entries)
      if (e.section == section) return e.label;
  return {};
}
