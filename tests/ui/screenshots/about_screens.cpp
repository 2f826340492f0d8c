// The about page's two tabs and the frame library.
#include <QCoreApplication>
#include <QMouseEvent>

#include "screen_registry.h"
#include "ui/about/about_page.h"
#include "ui/about/about_probe.h"
#include "ui/about/sponsor_card.h"
#include "ui/widgets/segmented_selector.h"

namespace {

AboutPage* onPersona(ScreenContext& ctx) {
  auto* page = new AboutPage(ctx.store);
  page->tabSelector()->segment(1)->click();  // as a tap on "个性" does
  return page;
}

NIMBREL_SCREEN("about", QSize(900, 1900),
               [](ScreenContext& ctx) -> QWidget* { return new AboutPage(ctx.store); });

NIMBREL_SCREEN("about-persona", QSize(900, 720), [](ScreenContext& ctx) -> QWidget* {
  AboutPage* page = onPersona(ctx);
  AboutPageProbe::flash(*page, QStringLiteral("已佩戴「Quillo」"));
  return page;
});

NIMBREL_SCREEN("about-library", QSize(900, 720), [](ScreenContext& ctx) -> QWidget* {
  AboutPage* page = onPersona(ctx);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(page->libraryEntry(), &release);
  return page;
});

// The sponsor card under the pointer near its top-right corner.
NIMBREL_SCREEN("about-sponsor-tilted", QSize(900, 1900), [](ScreenContext& ctx) -> QWidget* {
  auto* page = new AboutPage(ctx.store);
  SponsorCardProbe::set(*page->sponsorCard(), 0.9, -0.8);
  return page;
});

}  // namespace
