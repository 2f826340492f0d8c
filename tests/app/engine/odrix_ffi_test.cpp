// The engine binding against the stand-in library and the real engine library.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstring>
#include <limits>

#include "core/platform.h"
#include "engine/odrix_ffi.h"
#include "support/fake_engine_binding.h"
#include "support/qt_app.h"
#include "support/qt_print.h"
#include "support/temp_dir.h"

namespace {

// Drives OdrixEngine against a scripted fake library and checks both directions: answers placed in
// the FakeEngineState come back through the binding's methods, and what the methods pass out is
// read back from the same state. The fixture resets that state and opens a new binding before each
// of its tests, so counts and scripted answers start fresh. Other tests cover subtracting counters
// without a library, opening by folder and refusing folders that cannot be bound. Where
// REAL_ENGINE_DIR is defined, the built engine is opened too, once each name in this list resolves
// in it.
const char* const kBoundExports[] = {"odrix_start",
                                     "odrix_stop",
                                     "odrix_is_running",
                                     "odrix_set_sensitivity",
                                     "odrix_snapshot",
                                     "odrix_measure_start",
                                     "odrix_measure_peek",
                                     "odrix_measure_stop",
                                     "odrix_device_count",
                                     "odrix_device_name",
                                     "odrix_last_error",
                                     "odrix_tray_enable",
                                     "odrix_tray_disable",
                                     "odrix_tray_set_tooltip",
                                     "odrix_tray_is_enabled",
                                     "odrix_tray_take_command",
                                     "odrix_window_show",
                                     "odrix_window_hide",
                                     "odrix_set_close_to_tray",
                                     "odrix_ime_set_enabled",
                                     "odrix_mica_set_enabled",
                                     "odrix_overlay_set_enabled",
                                     "odrix_overlay_is_enabled",
                                     "odrix_overlay_update",
                                     "odrix_overlay_set_click_through",
                                     "odrix_overlay_take_command",
                                     "odrix_autostart_set_enabled",
                                     "odrix_autostart_is_enabled",
                                     "odrix_set_key_capture",
                                     "odrix_key_capture_enabled",
                                     "odrix_key_count_entries",
                                     "odrix_key_count_at"};

// Takes the file name from the binding itself, so the existence checks look for the file that
// OdrixEngine is expected to load.
QString libraryIn(const QString& folder) {
  return QDir(folder).filePath(OdrixEngine::libraryFileName());
}

class OdrixEngineTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the bodies use state and engine
  // without checking them for null.
  void SetUp() override {
    state = resetFakeEngine();
    ASSERT_NE(state, nullptr);
    engine = OdrixEngine::openFrom(fakeEngineDir());
    ASSERT_NE(engine, nullptr);
  }
  // Not owned: it belongs to the fake library and stays readable after engine is reset, which the
  // input method tests rely on.
  FakeEngineState* state = nullptr;
  std::unique_ptr<OdrixEngine> engine;
};

TEST_F(OdrixEngineTest, FlagsAreTrueOnlyForExactlyOne) {
  // 2, -1 and 255 are the telling cases: converting with "not zero" would make them true, while
  // the binding accepts nothing but 1.
  struct Case {
    int32_t value;
    bool expected;
  } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}, {255, false}};
  for (const auto& c : cases) {
    state->startResult = state->running = state->trayEnableResult = state->trayEnabled =
        state->overlaySetResult = state->overlayEnabled = state->keyCapture = state->autostart =
            c.value;
    // The scripted autostart value has to survive the setter call below, because
    // autostartSetEnabled answers from the entry as it is afterwards.
    state->autostartWrites = 0;
    EXPECT_EQ(engine->start(), c.expected) << c.value;
    EXPECT_EQ(engine->isRunning(), c.expected) << c.value;
    EXPECT_EQ(engine->trayEnable(), c.expected) << c.value;
    EXPECT_EQ(engine->trayIsEnabled(), c.expected) << c.value;
    EXPECT_EQ(engine->setOverlayEnabled(true), c.expected) << c.value;
    EXPECT_EQ(engine->overlayIsEnabled(), c.expected) << c.value;
    EXPECT_EQ(engine->keyCaptureEnabled(), c.expected) << c.value;
    EXPECT_EQ(engine->autostartSetEnabled(true), c.expected) << c.value;
  }
  // Commands and the device count are numbers, not flags: they are neither reduced to true or
  // false nor clamped, so even -2 devices comes back as -2.
  state->trayQueue[0] = 3;
  state->trayQueued = 1;
  state->overlayQueue[0] = 7;  // codes pass through unchanged
  state->overlayQueued = 1;
  state->deviceCount = -2;
  EXPECT_EQ(engine->trayTakeCommand(), 3);
  EXPECT_EQ(engine->overlayTakeCommand(), 7);
  EXPECT_EQ(engine->deviceCount(), -2);
}

TEST_F(OdrixEngineTest, AutostartAnswersWhetherTheEntryExistsAfterwards) {
  state->autostartWrites = 0;
  state->autostartSetResult = 1;  // the library claims success...
  state->autostart = 0;           // ...but the entry is not there
  EXPECT_FALSE(engine->autostartSetEnabled(true));
  EXPECT_EQ(state->lastBool[0], 1);
  // The reverse case: switching off fails and the entry stays. The result is true although false
  // was asked for, so callers must read it as "the entry exists", not as "the request worked".
  state->autostartSetResult = 0;
  state->autostart = 1;
  EXPECT_TRUE(engine->autostartSetEnabled(false));
  EXPECT_EQ(state->lastBool[0], 0);
}

TEST_F(OdrixEngineTest, BooleansAndNumbersGoOutUnchanged) {
  // The fractions would expose a conversion to whole numbers, and both values are exact in binary,
  // so they can be compared with equality.
  engine->setSensitivity(800.5, 1600.25);
  EXPECT_EQ(state->cpiX, 800.5);
  EXPECT_EQ(state->cpiY, 1600.25);

  // The two arguments differ in both calls, so swapping them, or sending one of them twice, would
  // fail.
  engine->setMicaEnabled(true, false);
  EXPECT_EQ(state->lastBool[0], 1);
  EXPECT_EQ(state->lastBool[1], 0);
  engine->setMicaEnabled(false, true);
  EXPECT_EQ(state->lastBool[0], 0);
  EXPECT_EQ(state->lastBool[1], 1);

  engine->overlayUpdate(true, 1234.5, 100000.0);  // dark first here, last for the library
  EXPECT_EQ(state->overlayToday, 1234.5);
  EXPECT_EQ(state->overlayGoal, 100000.0);
  EXPECT_EQ(state->overlayDark, 1);
  engine->overlayUpdate(false, 1, 2);
  EXPECT_EQ(state->overlayDark, 0);

  using Setter = void (OdrixEngine::*)(bool);
  const Setter setters[] = {&OdrixEngine::setCloseToTray, &OdrixEngine::setOverlayClickThrough,
                            &OdrixEngine::setKeyCapture};
  // The setters share lastBool[0], and each one ends on false. The next must therefore turn the 0
  // into 1 itself; one that never reached the library would fail on its first check.
  for (Setter s : setters) {
    (engine.get()->*s)(true);
    EXPECT_EQ(state->lastBool[0], 1) << state->lastCallName;
    (engine.get()->*s)(false);
    EXPECT_EQ(state->lastBool[0], 0) << state->lastCallName;
  }
  // Kept out of the table above because it returns a bool and so does not fit the Setter type.
  EXPECT_TRUE(engine->setOverlayEnabled(true));
  EXPECT_EQ(state->lastBool[0], 1);

  // These calls pass no value to compare, so the name of the last export called is what shows that
  // each method reaches its own.
  engine->stop();
  EXPECT_STREQ(state->lastCallName, "stop");
  engine->measureStart();
  EXPECT_STREQ(state->lastCallName, "measure_start");
  engine->windowShow();
  EXPECT_STREQ(state->lastCallName, "window_show");
  engine->trayDisable();
  EXPECT_STREQ(state->lastCallName, "tray_disable");
}

// '+' claims the input method, '-' releases a claim; only the first claim and the last
// release reach the library.
TEST_F(OdrixEngineTest, InputMethodClaimsAreCounted) {
  // In "+---+-" the first claim switches on (call 1) and its release switches off (call 2). The
  // next two releases find no claim and are dropped, so the count stays at zero and does not go
  // negative. The following claim is again a first one (call 3), and its release is call 4.
  struct Case {
    const char* steps;
    int calls;
    int32_t on;  // the library's state afterwards (-1: never told)
  } cases[] = {
      {"+", 1, 1},   {"++", 1, 1},   {"++-", 1, 1},    {"++--", 2, 0}, {"-", 0, -1},
      {"+--", 2, 0}, {"+--+", 3, 1}, {"+---+-", 4, 0}, {"+-+-", 4, 0},
  };
  for (const Case& c : cases) {
    // The old binding goes before the state is reset, so nothing its destruction might send is
    // counted in the new case. The claims live in the binding, so the new one starts with none.
    engine.reset();
    state = resetFakeEngine();
    engine = OdrixEngine::openFrom(fakeEngineDir());
    state->imeEnabled = -1;
    for (const char* step = c.steps; *step; ++step)
      *step == '+' ? engine->acquireIme() : engine->releaseIme();
    EXPECT_EQ(state->imeCalls, c.calls) << c.steps;
    EXPECT_EQ(state->imeEnabled, c.on) << c.steps;
  }
}

TEST_F(OdrixEngineTest, ImeRequestsHoldAClaimForTheirLifetime) {
  state->imeEnabled = -1;
  {
    ImeRequest page(engine->guard());
    EXPECT_EQ(state->imeEnabled, 1);
    {
      ImeRequest dialog(engine->guard());
      // The move must leave dialog empty. With page's claim the count is then 2, and the end of
      // this block gives back one claim, not two.
      ImeRequest moved = std::move(dialog);  // one claim, handed on
      EXPECT_FALSE(dialog.held());
      EXPECT_EQ(engine->imeClaims(), 2);
    }
    EXPECT_EQ(state->imeEnabled, 1) << "the page still holds it";
    // The second release has nothing left to give back, so a holder may release early and still be
    // destroyed later.
    page.release();
    page.release();
    EXPECT_EQ(state->imeEnabled, 0);
    EXPECT_EQ(engine->imeClaims(), 0);
    page.acquire();
    EXPECT_EQ(state->imeEnabled, 1);
  }
  EXPECT_EQ(state->imeEnabled, 0);
  // The four calls are on for page, off for its release, on for acquire and off for its
  // destructor. The dialog's claim came and went while page held one, so it caused none.
  EXPECT_EQ(state->imeCalls, 4);

  // The start-up sync sends the claims' state: off with none.
  engine->applyIme();
  EXPECT_EQ(state->imeEnabled, 0);

  // A holder without a binding, or outliving it, does nothing.
  ImeRequest none{Guarded<OdrixEngine>{}};
  EXPECT_FALSE(none.held());
  auto outliving = std::make_unique<ImeRequest>(engine->guard());
  engine.reset();
  // Read after the binding is gone, so the comparison covers only what destroying the leftover
  // request does.
  const int calls = state->imeCalls;
  outliving.reset();
  EXPECT_EQ(state->imeCalls, calls);
}

TEST_F(OdrixEngineTest, CountersAreCopiedFieldByField) {
  // Each field has its own value, so two fields swapped in the copy would show.
  state->counters = {1.5, 2.5, 3.5, 4.5, -5.5, 6.5, 7.5, 8, 9};
  // The last two exceed the signed range: UINT64_MAX becomes -1, and 2^63 + 5 becomes INT64_MIN +
  // 5.
  state->measure = {10, 20, 30, 40, 50, 60, 70, UINT64_MAX, (1ull << 63) + 5};
  const Counters snap = engine->snapshot();
  EXPECT_EQ(snap, Counters(1.5, 2.5, 3.5, 4.5, -5.5, 6.5, 7.5, 8, 9));
  const Counters peek = engine->measurePeek();
  EXPECT_EQ(peek.absolutePixels, 70);
  EXPECT_EQ(peek.leftClicks, -1) << "unsigned counts are read as signed";
  EXPECT_EQ(peek.mouseEvents, INT64_MIN + 5);
  EXPECT_EQ(engine->measureStop(), peek);
  EXPECT_TRUE(state->countersWereZeroed) << "each record arrives zero-filled";

  const Counters d = snap - Counters(1, 1, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(d, Counters(0.5, 1.5, 2.5, 3.5, -6.5, 5.5, 6.5, 7, 8));
  EXPECT_EQ(kZeroCounters, Counters());
}

// Counters read as signed from the library's unsigned ones differ the same modular way,
// so a counter that passed the signed limit still gives the clicks since the last read.
TEST(CountersTest, DifferencesAcrossTheSignedLimitWrap) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // One step past kMax is kMin, so from kMax to kMin + 2 is 3 steps, and from kMax - 4 to kMin is
  // 5. Plain signed subtraction would overflow here, which C++ leaves undefined, so the difference
  // has to be taken modulo 2^64.
  const Counters later(0, 0, 0, 0, 0, 0, 0, kMin + 2, kMin);
  const Counters earlier(0, 0, 0, 0, 0, 0, 0, kMax, kMax - 4);
  const Counters d = later - earlier;
  EXPECT_EQ(d.leftClicks, 3);
  EXPECT_EQ(d.mouseEvents, 5);
}

TEST_F(OdrixEngineTest, TextsOutUseTheSizeQueryProtocol) {
  std::strcpy(state->lastError, "Raw Input 注册失败");
  EXPECT_EQ(engine->lastError(), QStringLiteral("Raw Input 注册失败"));
  EXPECT_EQ(state->lastErrorCalls, 2);
  // The length is in UTF-8 bytes, not characters: ten ASCII characters and four Chinese ones of
  // three bytes each make 22, so the second call offers 23 with the terminator.
  const int n = int(std::strlen(state->lastError));
  // lastCaps holds the newest capacity at index 0 and the one before it at index 1.
  EXPECT_EQ(state->lastCaps[1], 0) << "the first call asks with capacity 0";
  EXPECT_EQ(state->lastCaps[0], n + 1) << "the second call gives length + 1";
  EXPECT_EQ(state->nullBufferCalls, 1);
  EXPECT_TRUE(state->bufferWasZeroed);

  std::strcpy(state->deviceName, R"(\\?\HID#VID_046D&PID_C52B)");
  EXPECT_EQ(engine->deviceName(), QStringLiteral(R"(\\?\HID#VID_046D&PID_C52B)"));
  // deviceName() called without an index asks for device 0.
  EXPECT_EQ(state->lastIndex, 0);
  EXPECT_EQ(state->deviceNameCalls, 2);
}

TEST_F(OdrixEngineTest, NoTextMeansOneCallAndNoBuffer) {
  EXPECT_EQ(engine->lastError(), "");
  EXPECT_EQ(engine->deviceName(), "");
  EXPECT_EQ(state->lastErrorCalls, 1);
  EXPECT_EQ(state->deviceNameCalls, 1);
  // One size query from each of the two methods; a length of zero ends the exchange there.
  EXPECT_EQ(state->nullBufferCalls, 2);
}

TEST_F(OdrixEngineTest, TextsInAreNulTerminatedUtf8) {
  EXPECT_TRUE(engine->trayEnable());
  EXPECT_STREQ(state->trayEnableTip, "Nimbrel");
  engine->traySetTooltip(QStringLiteral("今日 1.23 公里"));
  EXPECT_STREQ(state->tooltip, "今日 1.23 公里");
  // A null QString must arrive as an empty string, not as a null pointer.
  engine->traySetTooltip(QString());
  EXPECT_STREQ(state->tooltip, "");
}

TEST_F(OdrixEngineTest, KeyCountsKeepTheLibraryOrder) {
  EXPECT_TRUE(engine->keyCounts().empty());
  EXPECT_EQ(state->keyAtCalls, 0) << "no entries, no per-entry calls";

  const int32_t codes[] = {0x41, 0x20, 0x0D, 0x41};
  const uint64_t values[] = {900, 300, 7, 5};
  state->keyEntries = 4;
  for (int i = 0; i < 4; ++i) {
    state->keyCodes[i] = codes[i];
    state->keyValues[i] = values[i];
  }
  const OdrixEngine::KeyCounts keys = engine->keyCounts();
  // Four entries give three pairs: 0x41 comes first with 900 and again at the end with 5, so it
  // stays in front and holds 5.
  const OdrixEngine::KeyCounts expected = {{0x41, 5}, {0x20, 300}, {0x0D, 7}};
  EXPECT_EQ(keys, expected) << "a repeated code keeps its place and its last count";
  EXPECT_EQ(state->keyAtCalls, 4);

  // A negative entry count is treated as no entries.
  state->keyEntries = -3;
  EXPECT_TRUE(engine->keyCounts().empty());
}

TEST(OdrixEngineOpenTest, OpensFromTheExecutableFolder) {
  ensureQtApp();
  ASSERT_TRUE(QFile::exists(libraryIn(QCoreApplication::applicationDirPath())));
  // A library loaded twice from one path is a single module in the process, so the 42 written
  // through this pointer is visible to the binding only if open() took the library from this same
  // folder.
  FakeEngineState* state = fakeEngineStateIn(QCoreApplication::applicationDirPath());
  ASSERT_NE(state, nullptr);
  auto engine = OdrixEngine::open();
  state->deviceCount = 42;
  EXPECT_EQ(engine->deviceCount(), 42);
}

TEST(OdrixEngineOpenTest, RefusesWhatItCannotBindWhole) {
  EXPECT_THROW(OdrixEngine::openFrom(partialFakeEngineDir()), OdrixEngineLoadError)
      << "lacks odrix_window_hide, which the application never calls";
  // EXPECT_THROW does not look at the message, so the same call is made again to check that it
  // names the missing export.
  try {
    OdrixEngine::openFrom(partialFakeEngineDir());
  } catch (const OdrixEngineLoadError& e) {
    EXPECT_NE(std::string(e.what()).find("odrix_window_hide"), std::string::npos) << e.what();
  }

  TempDir empty;
  EXPECT_THROW(OdrixEngine::openFrom(empty.path()), OdrixEngineLoadError) << "no file";
  // Now the file exists but is no library, which separates a failed load from a missing file.
  empty.write(OdrixEngine::libraryFileName(), "not a library");
  EXPECT_THROW(OdrixEngine::openFrom(empty.path()), OdrixEngineLoadError) << "not loadable";
  // Never a search: a relative or empty folder is refused outright.
  EXPECT_THROW(OdrixEngine::openFrom(QString()), OdrixEngineLoadError);
  EXPECT_THROW(OdrixEngine::openFrom(QStringLiteral("full")), OdrixEngineLoadError);
  EXPECT_THROW(OdrixEngine::openFrom(QStringLiteral(".")), OdrixEngineLoadError);
}

#ifdef REAL_ENGINE_DIR
TEST(OdrixEngineRealLibraryTest, BindsTheBuiltEngine) {
  const QString path = libraryIn(REAL_ENGINE_DIR);
  ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
  QString why;
  void* h = platform::loadLibrary(path, &why);
  ASSERT_NE(h, nullptr) << why.toStdString();
  std::string missing;
  // Probed before openFrom, which throws if an export is lacking. Gathering the names first lets
  // the skip message list them all at once.
  for (const char* name : kBoundExports)
    if (!platform::librarySymbol(h, name)) missing += std::string(" ") + name;
  if (!missing.empty()) GTEST_SKIP() << "the engine library does not export yet:" << missing;
  auto engine = OdrixEngine::openFrom(REAL_ENGINE_DIR);
  ASSERT_NE(engine, nullptr);
  EXPECT_FALSE(engine->isRunning()) << "nothing started capture";
}
#endif

}  // namespace
