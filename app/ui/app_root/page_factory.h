// The one place the page of a section is built; the root hands it to the shell as its
// PageBuilder (ui/widgets/shell_args.h). Each later page replaces its own case in
// page_factory.cpp; until then a placeholder names the section.
#pragma once

#include "ui/widgets/shell_args.h"

ShellPage buildPage(NavSection section, const PageContext& context, QWidget* parent);
