// The sidebar's constant entries: three groups of (section, icon, label), and the label of
// every section (friends has no entry; it is the button at the sidebar's foot).
#pragma once

#include <QString>
#include <vector>

#include "ui/widgets/shell_args.h"

struct NavEntry {
  NavSection section;
  QString icon;
  QString label;
};

struct NavGroup {
  QString title;
  std::vector<NavEntry> entries;
};

const std::vector<NavGroup>& navGroups();
QString navLabel(NavSection section);
