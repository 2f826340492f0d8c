// Renders the first-run screens into PNG files for a person to look at:
// render_first_run_screens <output folder>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

#include "data/store.h"
#include "support/run_task.h"
#include "theme.h"
#include "ui/first_run/onboarding_page.h"
#include "ui/first_run/privacy_gate_page.h"
#include "ui/first_run/privacy_policy_page.h"

namespace {

// Shows the first-run screens one after another in four colour sets and writes a picture of each
// into the output folder. The theme is set before a set's pages are built, and its name goes into
// the file names. The guide is then clicked forward step by step, so the order of clicks and
// pictures matters: each picture shows the state the clicks before it produced. A store that fails
// to open ends the run with exit code 1.
void setColors(AppBrightness brightness, AppPalette palette) {
  const AppTheme theme = buildTheme(brightness, false, palette);
  QApplication::setPalette(theme.qpalette);
  ThemeBus::instance().setBrightness(brightness);
  ThemeBus::instance().setColors(theme.colors);
}

void save(QWidget* w, const QString& path) {
  // Pending layout and paint events are handled before the wait, so the picture shows the finished
  // page.
  QCoreApplication::processEvents();
  QTest::qWait(250);  // let the step dots finish gliding
  w->grab().save(path);
  std::printf("%s\n", qPrintable(path));
}

// The first visible button with exactly this text, or null. Hidden buttons are skipped, so the
// result depends on the step being shown.
QAbstractButton* button(QWidget* root, const QString& text) {
  for (auto* b : root->findChildren<QAbstractButton*>())
    if (b->text() == text && b->isVisible()) return b;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screenshots");
  // Creates missing parent folders too; saving a picture does not create them.
  QDir().mkpath(out);
  const QSize size(1100, 720);

  struct Set {
    const char* name;
    AppBrightness brightness;
    AppPalette palette;
  };
  const Set sets[] = {{"classic_light", AppBrightness::light, AppPalette::classic},
                      {"classic_dark", AppBrightness::dark, AppPalette::classic},
                      {"green_light", AppBrightness::light, AppPalette::green},
                      {"green_dark", AppBrightness::dark, AppPalette::green}};
  for (const Set& set : sets) {
    setColors(set.brightness, set.palette);
    // For example, consent in the last set becomes consent_green_dark.png.
    const QString suffix = QStringLiteral("_%1.png").arg(QLatin1String(set.name));

    {
      PrivacyGatePage gate([] {}, [] {});
      gate.resize(size);
      gate.show();
      save(&gate, out + QStringLiteral("/consent") + suffix);
      QTest::mouseClick(gate.findChild<QWidget*>("consentCheckBox"), Qt::LeftButton);
      save(&gate, out + QStringLiteral("/consent_ticked") + suffix);
      // The policy opens over the gate, so it is the gate that gets pictured. The result is held
      // to the end of the block and, declared after the gate, is destroyed before it.
      auto wait = PrivacyPolicyPage::open(&gate);
      save(&gate, out + QStringLiteral("/policy") + suffix);
    }
    {
      PrivacyPolicyPage page;
      // Far taller than the other pages, to get much more of the long text into one picture.
      page.resize(1100, 4200);
      page.show();
      save(&page, out + QStringLiteral("/policy_full") + suffix);
    }

    // A new folder for each colour set, so the guide begins with a fresh store each time. Declared
    // before the store and the guide, it outlives both.
    QTemporaryDir dir;
    auto opened = runTask(OdrixStore::open(dir.path()));
    if (!opened.ok()) return 1;
    auto store = std::move(*opened.value);
    OnboardingPage guide(store.get(), [](bool) {});
    guide.resize(size);
    guide.show();
    save(&guide, out + QStringLiteral("/onboarding_welcome") + suffix);
    QTest::mouseClick(button(&guide, QStringLiteral("下一步")), Qt::LeftButton);
    save(&guide, out + QStringLiteral("/onboarding_mouse") + suffix);
    // Opens the manual row without typing, so the next click on 下一步 goes on with the number
    // already in the field.
    QTest::mouseClick(button(&guide, QStringLiteral("我知道确切数值")), Qt::LeftButton);
    save(&guide, out + QStringLiteral("/onboarding_mouse_manual") + suffix);
    QTest::mouseClick(button(&guide, QStringLiteral("下一步")), Qt::LeftButton);
    save(&guide, out + QStringLiteral("/onboarding_goal") + suffix);
    QTest::mouseClick(button(&guide, QStringLiteral("开始使用")), Qt::LeftButton);
    save(&guide, out + QStringLiteral("/onboarding_cloud") + suffix);
  }
  return 0;
}
