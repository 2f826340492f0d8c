// The persona tab against the fake cloud service: which frames show unlocked and worn,
// wearing and taking off a frame, and what a failed request shows.
#include <gtest/gtest.h>

#include <QTest>

#include "data/cloud.h"
#include "data/deadline_wait.h"
#include "data/json.h"
#include "support/clock_waits.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/wait_for.h"
#include "ui/about/about_log.h"
#include "ui/about/about_page.h"
#include "ui/about/frame_card.h"
#include "ui/about/persona_calls.h"
#include "ui/calibration/page_test_support.h"
#include "ui/widgets/visible_texts.h"

using namespace pagetest;

namespace {

// Runs the about page's persona tab against a local fake service. The fixture gives one account
// the quillo frame, signs the config in and saves it, so later dirty checks start from a clean
// store. Most tests then call openLibrary, tap the frame card, and compare three places: the
// request the service recorded, the card and flash line on screen, and the frame held in the
// config. Server answers are scripted per path where a test needs an unusual one.
const std::string kAccount = "ANNA-2345";

// Network answers take real time: wait on the event loop, with a limit that a busy machine
// under the sanitizers does not reach (5 s did).
bool until(const std::function<bool()>& done, int ms = 15000 * nimbrel::test::kDefaultWaitScale) {
  // Keeps events running while it waits, and gives false once the limit passes, so callers have to
  // check the result.
  return QTest::qWaitFor(done, ms);
}

class PersonaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fatal, because the lines below dereference the store.
    ASSERT_NE(fix.store, nullptr);
    ASSERT_TRUE(service.start(3000, 3000, 3000));
    FakeCloudService::Account& a = service.addAccount("anna", "pw", kAccount);
    a.nickname = "安娜";
    a.frames = {"quillo"};
    AppConfig& c = fixtureConfig(*fix.store);
    c.cloudEnabled = true;
    c.cloudToken = service.signIn(kAccount);
    c.cloudId = kAccount;
    c.nickname = "安娜";
    // A fresh folder has everything to write: write it, so that a change shows.
    ASSERT_TRUE(runTask(fix.store->save()).ok());
    window.resize(900, 900);
  }
  void TearDown() override {
    // The sender and the endpoint outlive a single test. The last test's sender also captures that
    // test's locals by reference, so it must not stay installed.
    setWearFrameSenderForTesting({});
    CloudApi::resetEndpoint();
  }

  // The page on its frame library, once the persona state has been read.
  void openLibrary() {
    page = new AboutPage(fix.store.get(), &window);
    page->resize(window.size());
    window.show();
    ASSERT_TRUE(until([&] { return service.requestsTo("/v1/persona").size() >= 1; }));
    // A recorded request shows only that the service was asked. These rounds let the page take in
    // the answer before the clicks.
    spinRounds(20);
    QTest::mouseClick(buttonOrTab(QStringLiteral("个性")), Qt::LeftButton);
    QTest::mouseClick(page->libraryEntry(), Qt::LeftButton);
    ASSERT_EQ(page->shownContent(), page->library());
  }

  // Matches the whole label and gives the first hit, or null when no button carries it.
  QAbstractButton* buttonOrTab(const QString& label) {
    for (auto* b : page->findChildren<QAbstractButton*>())
      if (b->text() == label) return b;
    return nullptr;
  }

  // Looked up afresh on each call, and null when the page has no cards.
  FrameCard* quillo() { return page->frameCards().value(0); }
  QStringList cardTexts() { return visibleTexts(quillo()); }
  // The flash line's text while it shows.
  QStringList flashShown() {
    // A hidden line counts as empty, so text left over from an earlier flash cannot satisfy a
    // check.
    return page->flashLine()->isHidden() ? QStringList() : visibleTexts(page->flashLine());
  }

  // Taps the card and waits for the wear request's answer to be handled.
  void tapAndWait() {
    int flashes = 0;
    // Connected before the click so that no flash is missed. Success and a refused request both
    // flash, so this serves either; a failed save does not, and would run into the time limit
    // here.
    auto c = QObject::connect(page, &AboutPage::flashShown, page, [&] { ++flashes; });
    QTest::mouseClick(quillo(), Qt::LeftButton);
    EXPECT_TRUE(until([&] { return flashes > 0; }));
    // The slot writes to a local counter, so it must be gone before this returns.
    QObject::disconnect(c);
  }

  std::string sentFrame(int i) {
    // The "?" fallback tells a body without a frame from the empty frame that taking off sends.
    return FakeCloudService::bodyOf(service.requestsTo("/v1/persona/wear").at(i))
        .value("frame", "?");
  }

  // Members are destroyed in reverse order: the window goes first and takes its child page along,
  // while the store that page points to still exists.
  StoreFixture fix;
  FakeCloudService service;
  QWidget window;
  AboutPage* page = nullptr;
};

TEST_F(PersonaTest, AnUnlockedFrameIsWornAndTakenOffAndTheChoiceIsSaved) {
  openLibrary();
  EXPECT_FALSE(visibleTexts(page->personaTab())
                   .contains("登录云账号后参与个性装扮——解锁记录保存在云端，换设备也认。"));
  ASSERT_NE(quillo(), nullptr);
  EXPECT_TRUE(quillo()->unlocked());
  EXPECT_FALSE(quillo()->showsLock());
  EXPECT_TRUE(quillo()->tappable());
  EXPECT_EQ(quillo()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(cardTexts().contains("点击佩戴"));

  tapAndWait();
  EXPECT_EQ(sentFrame(0), "quillo");
  EXPECT_EQ(flashShown(), QStringList{"已佩戴「Quillo」"});
  EXPECT_TRUE(quillo()->worn());
  EXPECT_TRUE(cardTexts().contains("佩戴中 · 点击取下"));
  EXPECT_FALSE(cardTexts().contains("点击佩戴"));
  EXPECT_EQ(fix.store->config.frame, "quillo");
  // Read back from disk, since the config in memory would match even without a save.
  const auto config = jsonio::Json::parse(fix.dir.read("config.json").toStdString());
  EXPECT_EQ(config.value("frame", ""), "quillo") << "saved before the flash line";

  tapAndWait();
  // The same tap on a worn card sends an empty frame, which means take it off.
  EXPECT_EQ(sentFrame(1), "");
  EXPECT_EQ(flashShown(), QStringList{"已取下「Quillo」"});
  EXPECT_FALSE(quillo()->worn());
  EXPECT_EQ(fix.store->config.frame, "");
  EXPECT_TRUE(cardTexts().contains("点击佩戴"));
}

TEST_F(PersonaTest, TheLoadedStateMirrorsTheServiceAndNumbersCountAsIds) {
  service.script(
      "GET", "/v1/persona",
      FakeReply::json(200, R"({"frames":[7,[["deep"]],{"a":1},null,"quillo"],"wear":"quillo"})"),
      2);  // read here, then by the page
  const TaskOutcome<std::optional<PersonaState>> read =
      runTask(fetchPersona(fix.store->config.cloudToken));
  ASSERT_TRUE(read.ok() && read.value->has_value());
  // The number 7 becomes the id "7"; the nested list, the object and the null are skipped, and the
  // order is kept.
  EXPECT_EQ((*read.value)->frames, (QStringList{"7", "quillo"}))
      << "a list or object names no frame";
  openLibrary();
  EXPECT_TRUE(quillo()->unlocked());
  EXPECT_TRUE(quillo()->worn());
  EXPECT_TRUE(cardTexts().contains("佩戴中 · 点击取下"));
  EXPECT_EQ(fix.store->config.frame, "quillo");
  EXPECT_FALSE(fix.store->configDirty()) << "the loaded frame waits for the next save";
}

TEST_F(PersonaTest, AFrameNotUnlockedStaysLockedAndATapSendsNothing) {
  // Cleared before the page opens, because the page reads the unlocked frames when it loads.
  service.accountById(kAccount)->frames.clear();
  openLibrary();
  EXPECT_FALSE(quillo()->unlocked());
  EXPECT_TRUE(quillo()->showsLock());
  EXPECT_FALSE(quillo()->tappable());
  EXPECT_FALSE(cardTexts().contains("点击佩戴"));
  QTest::mouseClick(quillo(), Qt::LeftButton);
  spinRounds(20);
  EXPECT_TRUE(service.requestsTo("/v1/persona/wear").isEmpty());
  EXPECT_TRUE(page->flashLine()->isHidden());
}

TEST_F(PersonaTest, TheCloudSwitchOffMeansNoRequestAndEverythingLocked) {
  fixtureConfig(*fix.store).cloudEnabled = false;
  // Built by hand, as openLibrary waits for a persona request that must not come here. The token
  // and id are still set, so the switch alone holds it back.
  page = new AboutPage(fix.store.get(), &window);
  window.show();
  spinRounds(20);
  EXPECT_TRUE(service.requestsTo("/v1/persona").isEmpty());
  EXPECT_TRUE(visibleTexts(page->personaTab())
                  .contains("登录云账号后参与个性装扮——解锁记录保存在云端，换设备也认。"));
  EXPECT_TRUE(page->frameCards().value(0)->showsLock());
}

TEST_F(PersonaTest, AWearAnswerWithoutWearKeepsTheValueSent) {
  openLibrary();
  // With no "wear" in the reply, the page falls back on the frame it asked for, quillo.
  service.script("POST", "/v1/persona/wear", FakeReply::json(200, "{}"));
  tapAndWait();
  EXPECT_TRUE(quillo()->worn());
  EXPECT_EQ(fix.store->config.frame, "quillo");
}

TEST_F(PersonaTest, AFailedWearFlashesItsReasonAndChangesNothing) {
  openLibrary();
  fixtureConfig(*fix.store).frame = "";
  // Only a 409 whose error is a string shows the service's own words. A 409 with the number 42, a
  // 500 with readable text and a dropped connection all give the general line.
  const struct {
    FakeReply reply;
    const char* flash;
  } cases[] = {
      {FakeReply::json(409, R"({"error":"还没有这个头像框"})"), "还没有这个头像框"},
      {FakeReply::json(409, R"({"error":42})"), "操作失败，稍后再试"},
      {FakeReply::json(500, R"({"error":"服务器开小差了"})"), "操作失败，稍后再试"},
      {FakeReply::ofKind(FakeReply::Kind::Drop), "操作失败，稍后再试"},
  };
  for (const auto& c : cases) {
    // Every attempt: the transport may send a request again after a dropped connection.
    service.clearScripts();
    service.script("POST", "/v1/persona/wear", c.reply, -1);
    tapAndWait();
    EXPECT_EQ(flashShown(), QStringList{QString::fromUtf8(c.flash)});
    EXPECT_EQ(fix.store->config.frame, "");
    // Still not worn, so the next case's tap again asks to wear the frame instead of taking it
    // off.
    EXPECT_FALSE(quillo()->worn());
  }
}

TEST_F(PersonaTest, TwoQuickTapsSendTwoRequestsWithTheSameFrame) {
  openLibrary();
  FakeReply slow = FakeReply::json(200, R"({"wear":"quillo"})");
  // Holds the first answer back past the second click. The card is not yet worn then, so both taps
  // ask for quillo; had the answer come first, the second would send an empty frame.
  slow.headDelayMs = 150;
  service.script("POST", "/v1/persona/wear", slow, 2);
  QStringList flashes;
  QObject::connect(page, &AboutPage::flashShown, page,
                   [&](const QString& text) { flashes << text; });
  QTest::mouseClick(quillo(), Qt::LeftButton);
  QTest::mouseClick(quillo(), Qt::LeftButton);
  ASSERT_TRUE(until([&] { return service.requestsTo("/v1/persona/wear").size() == 2; }));
  EXPECT_EQ(sentFrame(0), "quillo");
  EXPECT_EQ(sentFrame(1), "quillo");
  EXPECT_TRUE(until([&] { return flashes.size() == 2; }));
  EXPECT_EQ(flashes, (QStringList{"已佩戴「Quillo」", "已佩戴「Quillo」"}));
}

TEST_F(PersonaTest, AFailingSaveAfterAWornFrameShowsNoFlashLine) {
  openLibrary();
  QStringList log;
  setAboutLogSink([&](const QString& line) { log << line; });
  fix.failWrites = true;
  QTest::mouseClick(quillo(), Qt::LeftButton);
  // Waits on the log, since this path shows no flash line to wait for.
  ASSERT_TRUE(until([&] { return !log.isEmpty(); }));
  setAboutLogSink({});
  EXPECT_TRUE(log[0].startsWith("[关于] 佩戴头像框后保存失败：")) << log[0].toStdString();
  EXPECT_TRUE(quillo()->worn());
  EXPECT_TRUE(page->flashLine()->isHidden());
  // The service accepted the frame, so the choice stays in memory although writing it failed.
  EXPECT_EQ(fix.store->config.frame, "quillo");
  EXPECT_TRUE(fix.store->configDirty()) << "left for the next save";
}

TEST_F(PersonaTest, AnAnswerAfterThePageWentAwayIsDropped) {
  openLibrary();
  ManualClock clock;
  int asked = 0;
  bool answered = false;
  // The strings come by value because frame is read after the wait, when a reference to the
  // caller's string could be dead.
  setWearFrameSenderForTesting([&](std::string, std::string frame) -> QCoro::Task<WearAnswer> {
    ++asked;
    co_await sleepOn(clock.deadlines(), std::chrono::milliseconds(200));
    answered = true;
    WearAnswer answer;
    answer.ok = true;
    answer.wear = QString::fromStdString(frame);
    co_return answer;
  });
  QTest::mouseClick(quillo(), Qt::LeftButton);
  ASSERT_EQ(asked, 1);
  // Deleted while the sender is suspended on the manual clock, which moves only when the test
  // advances it.
  delete page;
  page = nullptr;
  advanceAndSettle(clock, std::chrono::milliseconds(200));
  EXPECT_TRUE(answered) << "the answer came with nobody to take it";
  // The answer was a success naming quillo, so a handler that still ran would have changed the
  // config.
  EXPECT_EQ(fix.store->config.frame, "");
  EXPECT_FALSE(fix.store->configDirty());
}

}  // namespace
