// The about page as a person uses it: the version, the links (each leaving only through
// the link opener, as https or mailto), the tabs and the frame library, the flash line and
// the sponsor card's tilt.
#include <gtest/gtest.h>

#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include "about_probe.h"
#include "data/app_links.h"
#include "ui/about/about_log.h"
#include "ui/about/about_page.h"
#include "ui/about/frame_card.h"
#include "ui/about/sponsor_card.h"
#include "ui/calibration/page_test_support.h"
#include "ui/open_external_link.h"
#include "ui/widgets/segmented_selector.h"
#include "ui/widgets/visible_texts.h"

using namespace pagetest;

namespace {

// Puts a real page on a test store and replaces its two ways out with recorders, so a click on a
// link is noted instead of leaving the program. The page is a child of window, and window is
// declared after fix, so the page is destroyed before the store it points to.
class AboutPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(fix.store, nullptr);
    setAboutLogSink([this](const QString& line) { log << line; });
  }
  // The sink captures this fixture, so it must be gone before the fixture is.
  void TearDown() override { setAboutLogSink({}); }

  // Sets the openers before the page is shown. The tall window and the event loop rounds let the
  // pieces that are built after the first frame be in place, which the tests rely on when they
  // fetch the sponsor card or a button.
  AboutPage* makePage() {
    page = new AboutPage(fix.store.get(), &window);
    page->opener = [this](QString address) -> QCoro::Task<bool> {
      // The address is recorded even when openResult makes the opening fail.
      opened << address;
      co_return openResult;
    };
    page->policyOpener = [this](QWidget* context) -> QCoro::Task<void> {
      policyContexts << context;
      co_return;
    };
    window.resize(900, 1600);
    page->resize(window.size());
    window.show();
    spinRounds();
    return page;
  }

  QStringList shown() const { return visibleTexts(page->shownContent()); }

  // Clicks the segment even if it is already selected, which one test depends on. A label that
  // matches no segment clicks nothing.
  void clickTab(const QString& label) {
    auto* sel = page->tabSelector();
    for (int i = 0; i < sel->count(); ++i)
      if (sel->segment(i)->text() == label) QTest::mouseClick(sel->segment(i), Qt::LeftButton);
    spinRounds();
  }

  // Sends the event straight to the widget, so its handler has run by the time this returns and
  // the position keeps its fractions. The position is in the widget's own coordinates.
  static void move(QWidget* w, QPointF pos) {
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }

  StoreFixture fix;
  QWidget window;
  AboutPage* page = nullptr;
  QStringList opened;
  QList<QWidget*> policyContexts;
  QStringList log;
  bool openResult = true;
};

// The first frame shows the about tab's head and the cards down past the viewport; the
// rest of it and the other views come right after that frame, with the focus chain
// running top to bottom through the tab as when it is built at once.
TEST_F(AboutPageTest, WhatLiesBelowTheFirstFrameFollowsItInOrderAndFocusChain) {
  // Built by hand because makePage() runs the event loop, after which the first frame's state
  // could no longer be seen.
  window.resize(900, 620);
  page = new AboutPage(fix.store.get(), &window);
  page->resize(window.size());
  auto* tab = qobject_cast<QScrollArea*>(page->aboutTab());
  ASSERT_NE(tab, nullptr);
  QWidget* column = tab->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).value(0);
  ASSERT_NE(column, nullptr);
  // Lists the column's widgets in layout order; spacers have no widget and are skipped.
  const auto blocks = [&] {
    std::vector<QWidget*> out;
    for (int i = 0; i < column->layout()->count(); ++i)
      if (QWidget* w = column->layout()->itemAt(i)->widget()) out.push_back(w);
    return out;
  };
  window.show();
  QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
  // Painting directly needs no event loop round, so the list taken next holds just what the first
  // frame had.
  window.render(&frame);  // the first frame
  const std::vector<QWidget*> first = blocks();
  spinRounds();
  const std::vector<QWidget*> all = blocks();
  ASSERT_LT(first.size(), all.size()) << "a window this low shows only part of the tab";
  // The last block's bottom edge, moved from column to content coordinates, must reach the
  // viewport's lower edge, or the user would see an empty strip before the rest arrives.
  EXPECT_GE(first.back()->geometry().bottom() + column->mapTo(tab->widget(), QPoint()).y(),
            tab->viewport()->height())
      << "the first frame shows room for a piece not yet built";
  // The early widgets must be the same objects at the head of the final list: later pieces are
  // appended and nothing is rebuilt.
  EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin()));
  for (size_t i = 1; i < all.size(); ++i) EXPECT_GT(all[i]->y(), all[i - 1]->y());
  int lastY = -1, seen = 0, focusable = 0;
  // The window's whole chain, the tab's controls picked out of it.
  for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
    if (w->focusPolicy() == Qt::NoFocus || !column->isAncestorOf(w)) continue;
    ++seen;
    const int y = w->mapTo(column, QPoint()).y();
    // Equal heights are allowed, since controls side by side in a row share one y.
    EXPECT_GE(y, lastY) << w->metaObject()->className();
    lastY = y;
  }
  for (QWidget* w : column->findChildren<QWidget*>())
    if (w->focusPolicy() != Qt::NoFocus) ++focusable;
  // Counting the focusable widgets a second way, through the widget tree, catches one that the
  // chain leaves out.
  EXPECT_EQ(seen, focusable);
  EXPECT_GT(seen, 2);
  EXPECT_NE(page->sponsorCard(), nullptr);
  EXPECT_FALSE(page->frameCards().isEmpty());
}

TEST_F(AboutPageTest, TheAboutTabShowsTheProgramItsVersionAndItsPromises) {
  makePage();
  EXPECT_EQ(page->tabSelector()->selected(), 0);
  EXPECT_EQ(page->shownContent(), page->aboutTab());
  const QStringList t = shown();
  for (const char* text :
       {"Nimbrel", "v1.2.4", "这是什么", "数据与隐私", "隐私政策", "不做什么", "联系我们",
        "阅读完整政策", "官网在线版", "Nimbrel · v1.2.4 · Windows",
        "把你移动鼠标和键盘的每一段距离，\n累积成属于你的里程。", "没有广告，没有捆绑。"})
    EXPECT_TRUE(t.contains(QString::fromUtf8(text))) << text;
  EXPECT_EQ(QString::fromLatin1(AboutPage::kVersion), "1.2.4");
  // One version for the page and the update check, written in one place.
  EXPECT_EQ(static_cast<const void*>(AboutPage::kVersion), static_cast<const void*>(kAppVersion));
}

TEST_F(AboutPageTest, EveryLinkLeavesThroughTheOpenerAsHttpsOrMailto) {
  makePage();
  QTest::mouseClick(buttonNamed(page->aboutTab(), QStringLiteral("官网在线版")), Qt::LeftButton);
  auto* contact = page->aboutTab()->findChild<QWidget*>(QStringLiteral("contactLink"));
  ASSERT_NE(contact, nullptr);
  QTest::mouseClick(contact, Qt::LeftButton);
  SponsorCard* sponsor = page->sponsorCard();
  // Aims at the card's own rectangle instead of relying on the widget's centre.
  QTest::mouseClick(sponsor, Qt::LeftButton, {}, sponsor->cardRect().center().toPoint());
  spinRounds();

  // The addresses arrive in the order of the clicks, so each index below belongs to one link.
  ASSERT_EQ(opened.size(), 3);
  EXPECT_EQ(opened[0], AppLinks::privacyPolicyUrl());
  EXPECT_EQ(opened[1], QStringLiteral("mailto:") + AppLinks::contactEmail());
  EXPECT_EQ(opened[2], SponsorCard::sponsorUrl());
  for (const QString& a : opened) EXPECT_TRUE(isOpenableExternalLink(a)) << a.toStdString();
  EXPECT_TRUE(opened[0].startsWith("https://"));
  EXPECT_TRUE(opened[2].startsWith("https://"));
  EXPECT_TRUE(log.isEmpty());

  // The full policy takes the other way out: policyOpener gets the page as its context, and no
  // address is added to opened.
  QTest::mouseClick(buttonNamed(page->aboutTab(), QStringLiteral("阅读完整政策")), Qt::LeftButton);
  spinRounds();
  ASSERT_EQ(policyContexts.size(), 1);
  EXPECT_EQ(policyContexts[0], page);
}

TEST_F(AboutPageTest, ASponsorPageThatCannotOpenOnlyWritesTheDebugLog) {
  makePage();
  openResult = false;
  SponsorCard* sponsor = page->sponsorCard();
  QTest::mouseClick(sponsor, Qt::LeftButton, {}, sponsor->cardRect().center().toPoint());
  spinRounds();
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0], QStringLiteral("[关于] 无法打开赞助页：") + SponsorCard::sponsorUrl());
  // The failure stays out of the user's sight: no snack bar appears.
  EXPECT_EQ(currentSnackBarText(page), "");

  // The other links ignore a failed open.
  QTest::mouseClick(buttonNamed(page->aboutTab(), QStringLiteral("官网在线版")), Qt::LeftButton);
  spinRounds();
  EXPECT_EQ(log.size(), 1);
}

TEST_F(AboutPageTest, TabsAndTheLibrary) {
  makePage();
  clickTab(QStringLiteral("个性"));
  EXPECT_EQ(page->tabSelector()->selected(), 1);
  EXPECT_EQ(page->shownContent(), page->personaTab());
  for (const char* text : {"签到", "个性库", "活动", "头像框、气泡、头衔，装扮你的里程生活"})
    EXPECT_TRUE(shown().contains(QString::fromUtf8(text))) << text;

  // The library replaces the persona tab's content within the click itself, so no event loop round
  // is needed before the check.
  QTest::mouseClick(page->libraryEntry(), Qt::LeftButton);
  EXPECT_EQ(page->shownContent(), page->library());
  for (const char* text : {"返回", "个性库", "头像框", "Quillo", "连续记录三天解锁", "quillo",
                           "气泡", "聊天气泡装扮，敬请期待", "头衔", "专属头衔标识，敬请期待"})
    EXPECT_TRUE(shown().contains(QString::fromUtf8(text))) << text;

  // A tap on the tab already selected closes the library.
  clickTab(QStringLiteral("个性"));
  EXPECT_EQ(page->shownContent(), page->personaTab());

  QTest::mouseClick(page->libraryEntry(), Qt::LeftButton);
  QTest::mouseClick(buttonNamed(page->library(), QStringLiteral("返回")), Qt::LeftButton);
  EXPECT_EQ(page->shownContent(), page->personaTab());

  QTest::mouseClick(page->libraryEntry(), Qt::LeftButton);
  clickTab(QStringLiteral("关于我们"));
  EXPECT_EQ(page->shownContent(), page->aboutTab());
  // Leaving with the library open must not bring it back on return.
  clickTab(QStringLiteral("个性"));
  EXPECT_EQ(page->shownContent(), page->personaTab()) << "the library closed with the tab";
}

// Runs without waiting: the animation is moved to its end by hand and the timers' timeouts are
// emitted by the test.
TEST_F(AboutPageTest, TheFlashLineStaysAcrossTabsForItsTimeAndANewOneRestartsIt) {
  makePage();
  clickTab(QStringLiteral("个性"));
  AboutPageProbe::flash(*page, QStringLiteral("已佩戴「Quillo」"));
  ASSERT_NE(page->flashTimer(), nullptr);
  EXPECT_TRUE(page->flashTimer()->isSingleShot());
  EXPECT_EQ(page->flashTimer()->interval(), 2400);
  EXPECT_EQ(page->flashAnimation()->duration(), 160);
  // Jumps to the end of the 160 ms opening, where the line has its height.
  page->flashAnimation()->setCurrentTime(160);
  EXPECT_TRUE(visibleTexts(page->flashLine()).contains("已佩戴「Quillo」"));
  EXPECT_GT(page->flashLine()->maximumHeight(), 0);

  clickTab(QStringLiteral("关于我们"));
  EXPECT_TRUE(visibleTexts(page->flashLine()).contains("已佩戴「Quillo」"));

  // Kept so the first timer can still be fired after the second message has replaced it.
  const QTimer* first = page->flashTimer();
  AboutPageProbe::flash(*page, QStringLiteral("已取下「Quillo」"));
  EXPECT_NE(page->flashTimer(), first);
  EXPECT_TRUE(visibleTexts(page->flashLine()).contains("已取下「Quillo」"));
  QMetaObject::invokeMethod(const_cast<QTimer*>(first),
                            "timeout");  // a replaced timer ends nothing
  // Had the old timeout begun to close the line, this jump would finish the closing and the checks
  // below would fail.
  page->flashAnimation()->setCurrentTime(160);
  spinRounds();
  EXPECT_FALSE(page->flashLine()->isHidden());
  EXPECT_GT(page->flashLine()->maximumHeight(), 0);

  // The current timer's timeout does close the line, which is hidden once the animation has run
  // out.
  QMetaObject::invokeMethod(const_cast<QTimer*>(page->flashTimer()), "timeout");
  page->flashAnimation()->setCurrentTime(160);
  spinRounds();
  EXPECT_TRUE(page->flashLine()->isHidden());
}

TEST_F(AboutPageTest, TheSponsorCardTiltsTowardsThePointerAndBack) {
  makePage();
  SponsorCard* card = page->sponsorCard();
  EXPECT_EQ(card->cursor().shape(), Qt::PointingHandCursor);
  const QRectF r = card->cardRect();
  const struct {
    QPointF at;
    double x, y;
  } cases[] = {{r.topLeft(), -1, -1},
               {r.center(), 0, 0},
               {r.bottomRight(), 1, 1},
               {QPointF(r.right(), r.center().y()), 1, 0}};
  // The tilt runs from -1 to 1 on each axis, measured from the card's centre: the middle of the
  // right edge gives 1 and 0. These are target values, set as soon as the pointer moves.
  for (const auto& c : cases) {
    move(card, c.at);
    EXPECT_NEAR(card->tiltX(), c.x, 1e-9);
    EXPECT_NEAR(card->tiltY(), c.y, 1e-9);
  }
  move(card, r.bottomRight());
  // shownTilt() follows the target through the animation, so it is read only after the jump to the
  // end.
  card->tiltAnimation()->setCurrentTime(SponsorCard::kTiltMs);
  EXPECT_NEAR(card->shownTilt().x(), 1, 1e-9);

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(card, &leave);
  EXPECT_EQ(card->tiltX(), 0);
  EXPECT_EQ(card->tiltY(), 0);
  EXPECT_EQ(card->tiltAnimation()->duration(), 240);
  // Halfway through the 240 ms only the sign is checked, which leaves the easing curve free.
  card->tiltAnimation()->setCurrentTime(120);
  EXPECT_GT(card->shownTilt().x(), 0) << "on its way back";
  card->tiltAnimation()->setCurrentTime(240);
  EXPECT_NEAR(card->shownTilt().x(), 0, 1e-9);
  EXPECT_NEAR(card->shownTilt().y(), 0, 1e-9);
}

TEST(SponsorTilt, ThePerspectiveTurnsTheCardAboutItsCentre) {
  const QSizeF size(500, 100);
  // An upright card must get an exact identity, with no trace of perspective.
  EXPECT_TRUE(SponsorCard::tiltTransform(0, 0, size).isIdentity());
  const QPointF centre(250, 50);
  // Whatever the tilt, the centre must not move, or the card would drift as it turns.
  for (auto [tx, ty] : {std::pair{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.5}}) {
    const QTransform t = SponsorCard::tiltTransform(tx, ty, size);
    const QPointF c = t.map(centre);
    EXPECT_NEAR(c.x(), 250, 1e-9);
    EXPECT_NEAR(c.y(), 50, 1e-9);
  }
  // Turned about the vertical axis by 0.13 rad: the right edge comes nearer (w < 1) and
  // the left edge moves away, so the card is no longer symmetric.
  const QTransform t = SponsorCard::tiltTransform(1, 0, size);
  const QPointF right = t.map(QPointF(500, 50));
  const QPointF left = t.map(QPointF(0, 50));
  EXPECT_GT(right.x() - 250, 250 - left.x());
  const double cosB = std::cos(0.13), sinB = std::sin(0.13);
  // With these numbers the right half measures 247.9 / 0.948, about 261.4 px, and by the same
  // formula with the sign turned the left half is about 235.7 px.
  EXPECT_NEAR(right.x() - 250, 250 * cosB / (1 - 0.0016 * 250 * sinB), 1e-9);
  // Turned about the horizontal axis: a tilt down (ty = 1) rotates by −0.13 rad.
  const QTransform down = SponsorCard::tiltTransform(0, 1, size);
  const QPointF bottom = down.map(QPointF(250, 100));
  const double sinA = std::sin(-0.13), cosA = std::cos(-0.13);
  // The sine is negative, so the divisor is about 0.99 and the bottom edge lands about 50.1 px
  // below the centre: it comes slightly nearer.
  EXPECT_NEAR(bottom.y() - 50, 50 * cosA / (1 + 0.0016 * 50 * sinA), 1e-9);
}

// Pure red, green and blue give greys of 54, 182 and 18, so the channels weigh differently, while
// white stays 255 and alpha is unchanged.
TEST(FrameGrey, TheColourMatrixWorksOnStraightColours) {
  const struct {
    QRgb in;
    QRgb out;
  } cases[] = {
      {qRgba(255, 0, 0, 255), qRgba(54, 54, 54, 255)},
      // Half transparent: the grey of the pixel's own colour, not of its premultiplied one.
      {qRgba(255, 0, 0, 128), qRgba(54, 54, 54, 128)},
      {qRgba(0, 255, 0, 64), qRgba(182, 182, 182, 64)},
      {qRgba(0, 0, 255, 255), qRgba(18, 18, 18, 255)},
      {qRgba(255, 255, 255, 200), qRgba(255, 255, 255, 200)},
      {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    QImage img(1, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, c.in);
    // Pictures are drawn premultiplied; the conversion must undo that first.
    const QImage grey = FrameCard::greyed(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const QRgb got = grey.convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
    EXPECT_EQ(qAlpha(got), qAlpha(c.out));
    // A fully transparent pixel has no colour left to compare.
    if (qAlpha(c.out) > 0) {
      // The tolerance covers rounding in premultiplied storage: 182 at alpha 64 would be held as
      // 46 and come back as 183. The three channels must still agree exactly.
      EXPECT_NEAR(qRed(got), qRed(c.out), 2) << std::hex << c.in;
      EXPECT_EQ(qRed(got), qGreen(got));
      EXPECT_EQ(qGreen(got), qBlue(got));
    }
  }
}

// No test step signs in, so the library lists its one frame locked, without a hand cursor or a
// wear hint.
TEST_F(AboutPageTest, SignedOutTheLibraryShowsEveryFrameLockedAndIgnoresTaps) {
  makePage();
  clickTab(QStringLiteral("个性"));
  EXPECT_TRUE(shown().contains("登录云账号后参与个性装扮——解锁记录保存在云端，换设备也认。"));
  QTest::mouseClick(page->libraryEntry(), Qt::LeftButton);
  ASSERT_EQ(page->frameCards().size(), 1);
  FrameCard* card = page->frameCards()[0];
  EXPECT_FALSE(card->unlocked());
  EXPECT_TRUE(card->showsLock());
  EXPECT_FALSE(card->tappable());
  EXPECT_NE(card->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(visibleTexts(card).contains("点击佩戴"));
  EXPECT_FALSE(visibleTexts(card).contains("佩戴中 · 点击取下"));
  // A tap could leave three traces, and each is ruled out: a flash message, the worn mark and the
  // frame saved in the config.
  QTest::mouseClick(card, Qt::LeftButton);
  spinRounds();
  EXPECT_TRUE(page->flashLine()->isHidden());
  EXPECT_FALSE(card->worn());
  EXPECT_EQ(fix.store->config.frame, "");
}

}  // namespace
