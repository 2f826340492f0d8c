// The consent page (unticked and ticked), the full policy over it, and each step of the
// first-run guide.
#include <QAbstractButton>

#include "screen_registry.h"
#include "ui/first_run/onboarding_page.h"
#include "ui/first_run/privacy_gate_page.h"
#include "ui/first_run/privacy_policy_page.h"

namespace {

// Clicks the first button with exactly this text. If none matches, nothing happens and the page
// stays as it was.
void press(QWidget* root, const QString& text) {
  for (auto* b : root->findChildren<QAbstractButton*>()) {
    // isHidden() rather than !isVisible(): in a page not shown yet, no child counts as visible,
    // while isHidden() still tells which ones were hidden explicitly. That skips buttons with the
    // same text on hidden parts.
    if (b->text() == text && !b->isHidden()) {
      b->click();
      return;
    }
  }
}

// The guide moved on to a step with the forward button only, which changes nothing.
QWidget* guideAt(ScreenContext& ctx, int step, bool manual = false) {
  auto* page = new OnboardingPage(ctx.store, [](bool) {});
  // One label per step, in order, so `step` may be at most 3: step 2 presses the first two, step 3
  // also presses the last.
  static const char* const forward[] = {"下一步", "下一步", "开始使用"};
  for (int i = 0; i < step; ++i) press(page, QString::fromUtf8(forward[i]));
  // Pressed after the loop, so the button is looked for on the step just reached.
  if (manual) press(page, QStringLiteral("我知道确切数值"));
  return page;
}

}  // namespace

NIMBREL_SCREEN("consent", QSize(1100, 720),
               [](ScreenContext&) -> QWidget* { return new PrivacyGatePage([] {}, [] {}); });
NIMBREL_SCREEN("consent-ticked", QSize(1100, 720), [](ScreenContext&) -> QWidget* {
  auto* page = new PrivacyGatePage([] {}, [] {});
  // A real click, so whatever the page ties to the box reacts as it would for a user.
  if (auto* box = page->findChild<QAbstractButton*>("consentCheckBox")) box->click();
  return page;
});
NIMBREL_SCREEN("privacy-policy", QSize(1100, 720), [](ScreenContext&) -> QWidget* {
  auto* page = new PrivacyGatePage([] {}, [] {});
  PrivacyPolicyPage::open(page);
  return page;
});
NIMBREL_SCREEN("privacy-policy-full", QSize(1000, 4200),
               [](ScreenContext&) -> QWidget* { return new PrivacyPolicyPage; });
NIMBREL_SCREEN("onboarding-welcome", QSize(1100, 720),
               [](ScreenContext& ctx) { return guideAt(ctx, 0); });
NIMBREL_SCREEN("onboarding-mouse", QSize(1100, 720),
               [](ScreenContext& ctx) { return guideAt(ctx, 1); });
NIMBREL_SCREEN("onboarding-mouse-manual", QSize(1100, 720),
               [](ScreenContext& ctx) { return guideAt(ctx, 1, true); });
NIMBREL_SCREEN("onboarding-goal", QSize(1100, 720),
               [](ScreenContext& ctx) { return guideAt(ctx, 2); });
NIMBREL_SCREEN("onboarding-cloud", QSize(1100, 720),
               [](ScreenContext& ctx) { return guideAt(ctx, 3); });
