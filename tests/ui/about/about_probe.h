// Shows a flash line and tilts the sponsor card directly, for tests and screens that need
// them without the cloud round trip or a pointer over the card.
#pragma once

#include <QString>

#include "ui/about/about_page.h"
#include "ui/about/sponsor_card.h"

struct AboutPageProbe {
  static void flash(AboutPage& page, const QString& text) { page._flash(text); }
};

struct SponsorCardProbe {
  static void set(SponsorCard& card, double x, double y) { card._set(x, y); }
};
