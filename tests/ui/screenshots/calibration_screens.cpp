// The calibration page before a run, during one and after a few, over the stand-in engine
// library of the tests (so the pad and the results show real states).

#include <QCoreApplication>
#include <QLineEdit>

#include "engine/odrix_ffi.h"
#include "screen_registry.h"
#include "support/fake_engine_binding.h"
#include "ui/calibration/calibration_page.h"
#include "ui/calibration/calibration_probe.h"
#include "ui/calibration/calibration_state.h"

namespace {

struct ScriptedEngine {
  std::unique_ptr<OdrixEngine> engine;
  FakeEngineState* state = nullptr;
};

// The stand-in library of this build tree; none when missing.
ScriptedEngine& scripted() {
  static ScriptedEngine s = [] {
    ScriptedEngine e;
    e.state = fakeEngineStateIn(fakeEngineDir());
    if (e.state) e.engine = OdrixEngine::openFrom(fakeEngineDir());
    return e;
  }();
  return s;
}

// One run along the axis shown, of `counts` over the field's distance.
void run(CalibrationPage* page, double counts) {
  ScriptedEngine& e = scripted();
  CalibrationStateProbe::start(*page->state());
  e.state->measure = OdrixCounters{};
  e.state->measure.sumAbsDx = e.state->measure.sumAbsDy = counts;
  CalibrationStateProbe::stop(*page->state());
}

CalibrationPage* makePage(ScreenContext& ctx) {
  return new CalibrationPage(ctx.store, scripted().engine.get(), [] {});
}

NIMBREL_SCREEN("calibration-before", QSize(900, 1500),
               [](ScreenContext& ctx) -> QWidget* { return makePage(ctx); });

NIMBREL_SCREEN("calibration-during", QSize(900, 1500), [](ScreenContext& ctx) -> QWidget* {
  CalibrationPage* page = makePage(ctx);
  if (!scripted().state) return page;
  page->distanceField()->setText(QStringLiteral("15"));
  CalibrationStateProbe::start(*page->state());
  scripted().state->measure = OdrixCounters{};
  scripted().state->measure.sumAbsDx = 3724;
  CalibrationStateProbe::peek(*page->state());
  return page;
});

NIMBREL_SCREEN("calibration-after", QSize(900, 1700), [](ScreenContext& ctx) -> QWidget* {
  CalibrationPage* page = makePage(ctx);
  if (!scripted().state) return page;
  page->distanceField()->setText(QStringLiteral("12.7"));
  run(page, 3998);
  run(page, 4040);
  page->state()->setAxis(QStringLiteral("Y"));
  run(page, 4012);
  run(page, 30);  // a short run: its message shows under the pad
  return page;
});

NIMBREL_SCREEN("calibration-no-engine", QSize(900, 1500), [](ScreenContext& ctx) -> QWidget* {
  return new CalibrationPage(ctx.store, nullptr, [] {});
});

}  // namespace

namespace {

NIMBREL_DIALOG_SCREEN("calibration-save-dialog", [](ScreenContext& ctx) -> QWidget* {
  CalibrationPage* page = makePage(ctx);
  if (!scripted().state) return page;
  run(page, 4000);
  // The name dialog over the page, as "保存为档案" opens it (closed with the page).
  page->resize(900, 900);
  page->show();
  [](CalibrationPage* p) -> QCoro::Task<void> { co_await CalibrationPageProbe::askName(*p); }(page);
  return page;
});

}  // namespace
