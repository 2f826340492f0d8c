/*
 * Tests the journey from its arithmetic up to its widgets: how legs are merged, located and
 * worded, what the page reads out for a given store, which pixels a change repaints, and how
 * custom destinations are entered, saved and searched for. Most page tests put centimetres into
 * the fixture's store first and then build a page or pass fresh data to a widget. The repaint
 * tests let pending paints finish before they start recording, or the first full paint would hide
 * the result. Saving and searching finish later, so the dialog tests run the event loop until the
 * outcome shows.
 */
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include "data/geocode.h"
#include "pages_fixture.h"
#include "support/config_door.h"
#include "support/fake_http_server.h"
#include "support/spin_until.h"
#include "ui/pages/journey_calendar.h"
#include "ui/pages/journey_leg_dialog.h"
#include "ui/pages/journey_page.h"
#include "ui/pages/journey_route.h"
#include "ui/widgets/animated_number.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"

namespace {

CustomLeg leg(std::string id, std::string name, double km) {
  return CustomLeg{.id = std::move(id), .name = std::move(name), .km = km};
}

QStringList names(const std::vector<Leg>& legs) {
  QStringList out;
  for (const auto& l : legs) out << l.name;
  return out;
}

TEST(JourneyRoute, MergeKeepsBuiltInFirstAndCustomOrderOnTies) {
  EXPECT_EQ(_mergedLegs({}).size(), 14u);
  // The custom legs come in unsorted. Two share 120 km with a built-in leg and must follow it in
  // the order given, 乙 before 丙; the one at 0 km goes behind the starting point, which keeps index
  // 0.
  const auto legs = _mergedLegs({leg("c_2", "乙", 120), leg("c_1", "上海", 1068),
                                 leg("c_3", "丙", 120), leg("c_4", "零", 0)});
  ASSERT_EQ(legs.size(), 18u);
  const QStringList n = names(legs);
  EXPECT_EQ(n.mid(0, 2), (QStringList{"出发点", "零"}));
  EXPECT_EQ(n.mid(6, 5), (QStringList{"一场马拉松", "北京→天津", "乙", "丙", "天津→济南"}));
  EXPECT_EQ(n.mid(11, 3), (QStringList{"千里之行", "上海", "横跨半个中国"}));
  EXPECT_FALSE(legs[0].custom());
  EXPECT_EQ(legs[1].id, std::optional<std::string>("c_4"));
}

TEST(JourneyRoute, LocateAtBoundaries) {
  const auto plain = _mergedLegs({});
  const auto custom = _mergedLegs({leg("c", "远方", 60000), leg("d", "一百二", 120)});
  // The index is that of the milestone being headed for and the fraction is the share of that
  // stretch already covered. At 30 km the stretch runs from 10 to 42.195, so the fraction is 20 ÷
  // 32.195 ≈ 0.62. Standing exactly on a milestone counts as reached and moves on to the next with
  // fraction 0, except at the last one, where the index stays and the fraction is 1.
  struct Case {
    const std::vector<Leg>* legs;
    double km;
    int index;
    double fraction;
  } cases[] = {
      {&plain, 0, 1, 0},
      {&plain, 0.5, 3, 0},  // exactly a milestone: reached
      {&plain, 30, 5, (30 - 10) / 32.195},
      {&plain, 40075, 13, 1},  // at the last one
      {&plain, 50000, 13, 1},  // past the last one
      {&custom, 50000, 15, (50000 - 40075) / (60000.0 - 40075)},
      {&custom, 120, 8, 0},  // the custom one at 120 follows the built-in
      {&custom, 100, 6, (100 - 42.195) / (120 - 42.195)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.km);
    const LegPosition p = _locate(*c.legs, c.km);
    EXPECT_EQ(p.index, c.index);
    EXPECT_NEAR(p.fraction, c.fraction, 1e-12);
  }
}

TEST(JourneyRoute, KmTexts) {
  // The unit is chosen before rounding, so 0.9996 km stays in metres and reads 1000 米, and 999.96
  // km reads 1000.0 公里. Whole kilometres such as 2 have no decimal; the larger units keep one, as
  // 40075 ÷ 10000 gives 4.0.
  const std::pair<double, const char*> cases[] = {
      {0, "0 米"},           {0.01, "10 米"},         {0.9996, "1000 米"},  {2, "2 公里"},
      {42.195, "42.2 公里"}, {999.96, "1000.0 公里"}, {1000, "1.0 千公里"}, {2500, "2.5 千公里"},
      {15000, "1.5 万公里"}, {40075, "4.0 万公里"},
  };
  for (const auto& [km, text] : cases) EXPECT_EQ(_kmText(km), QString::fromUtf8(text)) << km;
}

class JourneyPageTest : public PagesTest {};

// The route card's status lines: what comes to be read after the heading, and after the bar.
QStringList statusLines(const QStringList& texts, const QString& heading) {
  const qsizetype at = texts.indexOf(heading);
  // A missing heading gives an empty list, so the comparison fails and prints what was expected
  // instead of taking lines from some other place.
  return at < 0 ? QStringList{} : texts.mid(at, 4);
}

TEST_F(JourneyPageTest, RouteTextsAtTheStartInTheMiddleAndAtTheEnd) {
  {
    JourneyPage page(store.get(), nullptr);
    const QStringList texts = spokenTexts(&page);
    EXPECT_EQ(statusLines(texts, QStringLiteral("正在前往")),
              (QStringList{"正在前往", "走出房间", "出发点 → 走出房间 · 本段 10 米",
                           "本段已走 0 米 / 10 米"}));
    EXPECT_FALSE(textStartingWith(texts, QStringLiteral("共 13 段 · 累计 ")).isEmpty());
  }
  // Records are in centimetres, 100000 to the kilometre, so this adds 30 km.
  addDay(3, 30 * 100000.0);
  {
    JourneyPage page(store.get(), nullptr);
    EXPECT_EQ(statusLines(spokenTexts(&page), QStringLiteral("正在前往")),
              (QStringList{"正在前往", "一场马拉松", "城市环线 → 一场马拉松 · 本段 32.2 公里",
                           "本段已走 20 公里 / 32.2 公里"}));
    // The number counts up in an animation. Setting its time by hand makes the text readable
    // without waiting; 20 ÷ 32.195 shows as 62%.
    page.percent()->animation()->setCurrentTime(450);
    EXPECT_EQ(page.percent()->text(), QStringLiteral("62%"));
  }
  addDay(2, 50000 * 100000.0);
  // Both custom legs lie far below the distance covered, so they lengthen the route to 16 nodes
  // and 15 stretches without changing its end.
  fixtureConfig(*store).customLegs = {leg("c_1", "甲", 5), leg("c_2", "乙", 6)};
  {
    JourneyPage page(store.get(), nullptr);
    const QStringList texts = spokenTexts(&page);
    EXPECT_EQ(statusLines(texts, QStringLiteral("已走完全程，传奇！")),
              (QStringList{"已走完全程，传奇！", "绕地球一圈", "每一段路，都算数。",
                           "全程 4.0 万公里，全部完成"}));
    EXPECT_FALSE(textStartingWith(texts, QStringLiteral("共 15 段 · 累计 ")).isEmpty());
    // At the end of the route the last node stays the current one; it does not become a passed
    // one.
    EXPECT_EQ(page.strip()->stateOf(15), JourneyStrip::NodeState::current);
    EXPECT_EQ(page.strip()->stateOf(0), JourneyStrip::NodeState::passed);
  }
}

// A pulse frame repaints the current node's glow and nothing else, and all it changes lies
// inside what it repaints.
TEST_F(JourneyPageTest, APulseFrameRepaintsOnlyTheCurrentGlow) {
  // Rises from 0 to 1 at 1400 ms and falls back by 2800. It is not started here: the test sets its
  // time, so each frame is repeatable. Declared before the strip that holds its address, it also
  // outlives it.
  QVariantAnimation pulse;
  pulse.setStartValue(0.0);
  pulse.setKeyValueAt(0.5, 1.0);
  pulse.setEndValue(0.0);
  pulse.setDuration(2800);
  JourneyStrip strip(&pulse);
  strip.setData(builtInLegs(), {.index = 2, .fraction = 0.4});
  const auto shot = [&](int ms) {
    pulse.setCurrentTime(ms);
    QImage img(strip.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without the fill two shots could differ where the
    // strip paints nothing.
    img.fill(Qt::white);
    strip.render(&img);
    return img;
  };
  const QImage resting = shot(0), bright = shot(1400);
  // Grows into the smallest rectangle around all differing pixels.
  QRect changed;
  for (int y = 0; y < resting.height(); ++y)
    for (int x = 0; x < resting.width(); ++x)
      if (resting.pixel(x, y) != bright.pixel(x, y)) changed |= QRect(x, y, 1, 1);
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_TRUE(strip.glowRect(2).contains(changed))
      << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();

  struct Painted : QObject {
    QRegion region;
    bool eventFilter(QObject*, QEvent* e) override {
      // Returning false passes the event on, so the strip still paints while its region is
      // recorded.
      if (e->type() == QEvent::Paint) region |= static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } painted;
  strip.show();
  // Lets the full paint caused by show() happen before the filter listens; it would otherwise add
  // the whole strip to the region.
  QCoreApplication::processEvents();
  strip.installEventFilter(&painted);
  pulse.setCurrentTime(700);
  QCoreApplication::processEvents();
  // Paint regions are clipped to the widget, so the glow is clipped the same way before the two
  // are compared for equality.
  EXPECT_EQ(painted.region, QRegion(strip.glowRect(2) & strip.rect()));
}

// Adds up the regions of all paint events a widget receives until the test clears the region. It
// only listens: the widget still gets each event.
struct PaintedRegion : QObject {
  QRegion region;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) region |= static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

// Gives the smallest rectangle around all pixels that differ, empty if none do. Both images must
// have the same size, as the bounds come from the first alone.
QRect changedBetween(const QImage& a, const QImage& b) {
  QRect changed;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) changed |= QRect(x, y, 1, 1);
  return changed;
}

// New movement within a stretch (a tick's refresh) paints the link into the current node
// again and nothing else, and all it changes lies inside; the same data paints nothing, a
// milestone reached paints the strip whole.
TEST_F(JourneyPageTest, NewMovementRepaintsOnlyTheCurrentLink) {
  QVariantAnimation pulse;
  pulse.setStartValue(0.0);
  pulse.setEndValue(1.0);
  pulse.setDuration(2800);
  JourneyStrip strip(&pulse);
  const auto shot = [&] {
    QImage img(strip.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    strip.render(&img);
    return img;
  };
  strip.setData(builtInLegs(), {.index = 5, .fraction = 0.2});
  strip.show();
  QCoreApplication::processEvents();
  // Taken before the filter is installed, because render() sends a paint event of its own, which
  // would be recorded as the whole strip.
  const QImage before = shot();
  PaintedRegion painted;
  strip.installEventFilter(&painted);
  strip.setData(builtInLegs(), {.index = 5, .fraction = 0.6});
  QCoreApplication::processEvents();
  EXPECT_EQ(painted.region, QRegion(strip.linkRect(5)));
  const QRect changed = changedBetween(before, shot());
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_TRUE(strip.linkRect(5).contains(changed));

  // Also clears what the second shot added when it rendered the strip under the filter.
  painted.region = {};
  strip.setData(builtInLegs(), {.index = 5, .fraction = 0.6});
  QCoreApplication::processEvents();
  EXPECT_TRUE(painted.region.isEmpty());
  strip.setData(builtInLegs(), {.index = 6, .fraction = 0.0});
  QCoreApplication::processEvents();
  EXPECT_EQ(painted.region, QRegion(strip.rect()));
}

// The heat calendar refreshed for new movement paints again the squares whose tint or
// ring changed, and only them; other weeks paint it whole.
TEST_F(JourneyPageTest, NewMovementRepaintsOnlyTheChangedSquares) {
  addDay(1, 1000);
  JourneyCalendarGrid grid;
  grid.setData(calendarData(*store));
  grid.resize(grid.sizeHint());
  grid.show();
  QCoreApplication::processEvents();
  // Jumps to the end of the fade, whose own frames could otherwise repaint squares while the test
  // is recording.
  grid.fadeAnimation()->setCurrentTime(grid.fadeAnimation()->duration());
  QCoreApplication::processEvents();
  PaintedRegion painted;
  grid.installEventFilter(&painted);
  // 300 stays below yesterday's 1000, so the best day and with it the scale do not move, and
  // today's square is the only one whose tint changes.
  addDay(0, 300);  // today, 2024-05-15: a Wednesday in the last week
  grid.setData(calendarData(*store));
  QCoreApplication::processEvents();
  // The week of today, the one before the empty column past it.
  const int last = int(grid.data().columns.size()) - 2;
  // Makes sure the column index really points at today before the repainted regions are measured
  // against it.
  ASSERT_EQ(grid.data().columns[size_t(last)].cells[2].key, "2024-05-15");
  EXPECT_EQ(painted.region, QRegion(grid.cellRect(last, 2)));

  // The day turns: the ring moves to the new today, in the same weeks.
  painted.region = {};
  // Thursday is still in the same week, so the columns stay as they are. Two squares change:
  // Wednesday loses the ring and Thursday gains it.
  now += std::chrono::hours{24};
  grid.setData(calendarData(*store));
  QCoreApplication::processEvents();
  EXPECT_EQ(painted.region, QRegion(grid.cellRect(last, 2)) | grid.cellRect(last, 3));

  painted.region = {};
  // A week later the columns hold other dates, so no square can be kept and the whole grid is due.
  now += std::chrono::hours{24 * 7};
  grid.setData(calendarData(*store));
  QCoreApplication::processEvents();
  EXPECT_EQ(painted.region, QRegion(grid.rect()));
}

// Painting a page ahead, as the program does after start-up, leaves no widget and no
// animation behind.
TEST_F(JourneyPageTest, PaintingAheadLeavesNothingBehind) {
  // Comparing with a count taken just before keeps widgets that already existed from mattering.
  const qsizetype widgets = QApplication::allWidgets().size();
  JourneyPage::paintAhead(store.get(), QSize(860, 700), 2.0);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::allWidgets().size(), widgets);
}

// The dialog of a page shown in a window, opened by its chip.
class LegDialogTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    window = std::make_unique<QWidget>();
    window->resize(900, 800);
    // The window owns the page as its child, so the plain pointer is valid only as long as the
    // window lives.
    page = new JourneyPage(store.get(), nullptr, window.get());
    page->resize(900, 800);
    window->show();
  }
  void TearDown() override {
    // The page and its dialogs work on the fixture's store, so the window goes first and the store
    // after it. The endpoint is reset for every test, as the search test points it at a local
    // server.
    window.reset();
    resetGeocodeEndpoint();
    PagesTest::TearDown();
  }
  CustomLegDialog* open() {
    pageButton(QStringLiteral("自定义目的地"))->click();
    QCoreApplication::processEvents();
    const auto all = window->findChildren<CustomLegDialog*>();  // the newest is last
    return all.isEmpty() ? nullptr : all.last();
  }
  QPushButton* pageButton(const QString& text) {
    for (auto* b : page->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  QString summary() { return textStartingWith(spokenTexts(page), QStringLiteral("共 ")); }
  // Searches the whole window but takes only visible buttons, since a closed dialog may still
  // exist as a child. A null result therefore also serves as the sign that a dialog has gone.
  QPushButton* dialogButton(const QString& text) {
    for (auto* b : window->findChildren<QPushButton*>())
      if (b->text() == text && b->isVisible()) return b;
    return nullptr;
  }
  // Reads the file afresh on each call, so it can be polled while a save is under way. It gives an
  // empty text as long as the file cannot be opened.
  QString configOnDisk() {
    QFile f(_tmp.filePath("data/config.json"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  std::unique_ptr<QWidget> window;
  JourneyPage* page = nullptr;
};

TEST_F(LegDialogTest, SubmitRefusesBadEntriesWithTheFirstReason) {
  CustomLegDialog* d = open();
  ASSERT_NE(d, nullptr);
  // The first row is wrong in both fields and must report the name, which is checked first. A name
  // of spaces counts as empty. The distance must be finite and above zero, so words that parse as
  // numbers, an overflowing exponent and a decimal comma are refused as well.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"", "abc", "给目的地起个名字"},
      {"  ", "10", "给目的地起个名字"},
      {"家", "0", "距离要是一个大于 0 的数字"},
      {"家", "-3", "距离要是一个大于 0 的数字"},
      {"家", "abc", "距离要是一个大于 0 的数字"},
      {"家", "NaN", "距离要是一个大于 0 的数字"},
      {"家", "Infinity", "距离要是一个大于 0 的数字"},
      {"家", "1e999", "距离要是一个大于 0 的数字"},
      {"家", "12,5", "距离要是一个大于 0 的数字"},
      {"家", "", "距离要是一个大于 0 的数字"},
  };
  for (const auto& [name, km, error] : cases) {
    d->nameField()->setText(QString::fromUtf8(name));
    d->kmField()->setText(QString::fromUtf8(km));
    dialogButton(QStringLiteral("添加"))->click();
    EXPECT_EQ(d->errorText(), QString::fromUtf8(error)) << name << " " << km;
  }
  // Spaces around the number and an exponent are accepted, so only the value itself can make an
  // entry fail.
  EXPECT_EQ(parseLegKm(QStringLiteral(" 1e3 ")), 1000.0);
  EXPECT_EQ(parseLegKm(QStringLiteral("12.5")), 12.5);
  EXPECT_TRUE(store->config.customLegs.empty());
}

TEST_F(LegDialogTest, AddingAndRemovingGoThroughTheStore) {
  CustomLegDialog* d = open();
  ASSERT_NE(d, nullptr);
  d->nameField()->setText(QStringLiteral("北京→上海"));
  d->kmField()->setText(QStringLiteral(" 1e3 "));
  dialogButton(QStringLiteral("添加"))->click();
  // The save reaches the disk later than the click, so the test runs the event loop until the name
  // turns up in the file.
  ASSERT_TRUE(spinUntil([&] { return configOnDisk().contains(QStringLiteral("北京→上海")); }));
  EXPECT_EQ(store->config.customLegs[0].km, 1000.0);
  EXPECT_TRUE(store->config.customLegs[0].id.starts_with("c_"));
  EXPECT_TRUE(configOnDisk().contains(QStringLiteral("北京→上海")));
  EXPECT_TRUE(summary().startsWith(QStringLiteral("共 14 段")));

  // Twenty stored: the twenty-first is refused.
  for (int i = 1; i < 20; ++i)
    fixtureConfig(*store).customLegs.push_back(leg("c_x" + std::to_string(i), "某地", i));
  d = open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->listedNames().size(), 20);
  d->nameField()->setText(QStringLiteral("再一个"));
  d->kmField()->setText(QStringLiteral("5"));
  dialogButton(QStringLiteral("添加"))->click();
  EXPECT_EQ(d->errorText(), QStringLiteral("最多 20 个自定义目的地"));

  // Removing saves at once; a failed save says so and keeps the list as stored.
  d->removeButtons().at(0)->click();
  // The entry leaves the configuration at once, before the file has been written; the next line
  // waits for the file.
  EXPECT_EQ(store->config.customLegs.size(), 19u);
  ASSERT_TRUE(spinUntil([&] { return !configOnDisk().contains(QStringLiteral("北京→上海")); }));
  // From here on writes of this file fail, so the second removal is taken back: the error appears
  // and all 19 entries are in place again.
  writer.failOn(QStringLiteral("config.json"));
  const auto before = store->config.customLegs;
  d->removeButtons().at(0)->click();
  ASSERT_TRUE(spinUntil([&] { return d->errorText().startsWith(QStringLiteral("删除没有保存")); }));
  EXPECT_TRUE(d->errorText().startsWith(QStringLiteral("删除没有保存")));
  EXPECT_TRUE(store->config.customLegs == before);
  EXPECT_EQ(d->listedNames().size(), 19);
}

TEST_F(LegDialogTest, AddingWhoseSaveFailsIsUndoneAndReported) {
  writer.failOn(QStringLiteral("config.json"));
  CustomLegDialog* d = open();
  d->nameField()->setText(QStringLiteral("公司"));
  d->kmField()->setText(QStringLiteral("12"));
  dialogButton(QStringLiteral("添加"))->click();
  // The failure is reported in the window's snack bar and not in the dialog's error line, unlike a
  // failed removal.
  ASSERT_TRUE(spinUntil([&] { return !currentSnackBarText(window.get()).isEmpty(); }));
  EXPECT_TRUE(currentSnackBarText(window.get()).startsWith(QStringLiteral("目的地没有保存")));
  EXPECT_TRUE(store->config.customLegs.empty());
  // The page has to drop the leg as well: 14 stretches would mean that it still shows the undone
  // one.
  EXPECT_TRUE(summary().startsWith(QStringLiteral("共 13 段")));
}

TEST_F(LegDialogTest, PlaceSearchAfterConsent) {
  FakeHttpServer server;
  ASSERT_TRUE(server.listen());
  GeocodeEndpoint e;
  // Sends the lookups to a server inside the test, with limits of three seconds.
  e.base = server.baseUrl();
  e.connectLimit = e.requestLimit = e.bodyLimit = std::chrono::milliseconds(3000);
  ASSERT_TRUE(setGeocodeEndpointForTesting(e));

  CustomLegDialog* d = open();
  ASSERT_NE(d, nullptr);
  d->fromField()->setText(QStringLiteral("北京"));
  d->searchButton()->click();
  EXPECT_EQ(d->errorText(), QStringLiteral("起点和目的地都填上才能搜索"));
  // Both places are checked before consent is asked for, so an incomplete search never brings up
  // the question.
  EXPECT_EQ(dialogButton(QStringLiteral("同意并查询")), nullptr);  // no consent asked

  // Declining changes nothing and asks again next time.
  d->toField()->setText(QStringLiteral("上海"));
  d->searchButton()->click();
  QCoreApplication::processEvents();
  ASSERT_NE(dialogButton(QStringLiteral("同意并查询")), nullptr);
  EXPECT_TRUE(geocodeConsentText().contains(QStringLiteral("除版本检查和你开启的云功能外")));
  EXPECT_FALSE(geocodeConsentText().contains(QStringLiteral("唯一的一处联网行为")));
  SafeAlertDialog* consent = nullptr;
  // The window may hold other alert dialogs, so the one wanted is found by its title. Its first
  // action declines.
  for (auto* f : window->findChildren<SafeAlertDialog*>())
    if (f->title() == QStringLiteral("联网查询说明")) consent = f;
  ASSERT_NE(consent, nullptr);
  static_cast<QPushButton*>(consent->actions().at(0))->click();
  // The dialog may take a moment to close. Only then is it checked that declining left the setting
  // off and sent no request.
  ASSERT_TRUE(spinUntil([&] { return dialogButton(QStringLiteral("同意并查询")) == nullptr; }));
  EXPECT_FALSE(store->config.geocodeEnabled);
  EXPECT_TRUE(server.requests().isEmpty());

  // A failing search shows the search's own text and changes nothing.
  server.enqueue(FakeReply::json(200, "[]"));
  d->kmField()->setText(QStringLiteral("7"));
  d->searchButton()->click();
  QCoreApplication::processEvents();
  dialogButton(QStringLiteral("同意并查询"))->click();
  // One request is all there should be: an empty answer for the first place ends the search before
  // the second is looked up.
  ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1 && !d->searching(); }));
  // Consent was given before the search failed and stays, so the next search starts without
  // asking.
  EXPECT_TRUE(store->config.geocodeEnabled);
  EXPECT_NE(d->errorText(), QStringLiteral("起点和目的地都填上才能搜索"));
  EXPECT_EQ(d->kmField()->text(), QStringLiteral("7"));
  EXPECT_FALSE(d->errorText().isEmpty());

  // Success fills the rounded distance and the name; a name the user typed stays theirs.
  server.enqueue(
      FakeReply::json(200, R"([{"lat":"39.9042","lon":"116.4074","display_name":"北京"}])"));
  // Replies are queued in the order start, then destination. The second one carries markup in its
  // display name, which must not show up in the name filled in below.
  server.enqueue(
      FakeReply::json(200, R"([{"lat":"31.2304","lon":"121.4737","display_name":"<b>上海</b>"}])"));
  d->searchButton()->click();
  // Read right after the click, before any event runs, so the busy text must be set by the click
  // itself.
  EXPECT_EQ(d->searchButton()->text(), QStringLiteral("查询中…"));
  ASSERT_TRUE(spinUntil([&] { return !d->searching(); }));
  EXPECT_EQ(d->errorText(), QString());
  const QString km = d->kmField()->text();
  EXPECT_EQ(d->infoText(),
            QStringLiteral("已填入直线距离 ") + km + QStringLiteral(" 公里，可修改"));
  // The 7 typed earlier is replaced by the straight-line distance. The tolerance of 2 km leaves
  // room for rounding and for the earth radius used.
  EXPECT_NEAR(km.toDouble(), 1068, 2);
  EXPECT_EQ(d->nameField()->text(), QStringLiteral("北京→上海"));
}

}  // namespace
