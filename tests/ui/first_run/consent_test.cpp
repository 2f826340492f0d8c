// The consent page, the full policy page over it, and the link opener.
#include <QAccessible>
#include <QKeyEvent>
#include <QScrollArea>
#include <algorithm>

#include "data/app_links.h"
#include "data/privacy_policy.h"
#include "first_run_fixture.h"
#include "ui/first_run/privacy_gate_page.h"
#include "ui/first_run/privacy_policy_page.h"
#include "ui/open_external_link.h"
#include "url_recorder.h"

using namespace firstrun;

namespace {

// consentText() compares the whole label with this, so a new policy version or effective date has
// to be entered here too.
const QString kConsent = QStringLiteral("我已阅读并同意《隐私政策》（v1.3，生效日期 2026-11-08）");

// The page with counters in place of the app's two callbacks. Both callbacks hold this Gate's
// address, so it must stay where it was built.
struct Gate {
  int agreed = 0;
  int refused = 0;
  // Declared after the counters, so it is destroyed before them and its callbacks can't outlive
  // what they count in.
  std::unique_ptr<PrivacyGatePage> page;

  Gate() {
    // Qt needs the application object before the first widget is built.
    ensureWidgetApp();
    page = std::make_unique<PrivacyGatePage>([this] { ++agreed; }, [this] { ++refused; });
    showPage(page.get());
  }
  QAbstractButton* box() const { return page->findChild<QAbstractButton*>("consentCheckBox"); }
  QAbstractButton* agree() const {
    return buttonWithText(page.get(), QStringLiteral("同意并继续"));
  }
  QAbstractButton* refuse() const {
    return buttonWithText(page.get(), QStringLiteral("不同意，退出应用"));
  }
  // Null when no label carries exactly this text.
  QLabel* consentText() const {
    for (QLabel* l : page->findChildren<QLabel*>())
      if (l->text() == kConsent) return l;
    return nullptr;
  }
  // Null while no policy page is showing, which is how the tests see that it has closed.
  QWidget* policyRoute() const { return visibleChild(page.get(), "privacyPolicyRoute"); }
};

// Parameters by value: a capturing lambda's captures would not outlive its first wait.
QCoro::Task<void> openThenMark(QWidget* context, bool* done) {
  // Resumes when the reader leaves the page. The flag behind done must outlive the task, because
  // it is written after this wait.
  co_await PrivacyPolicyPage::open(context);
  *done = true;
}

}  // namespace

TEST(ConsentPage, StartsUntickedAndEveryTapFlipsWhetherAgreeIsOffered) {
  Gate g;
  ASSERT_NE(g.agree(), nullptr);
  ASSERT_NE(g.consentText(), nullptr);
  EXPECT_FALSE(g.box()->isChecked());
  EXPECT_FALSE(g.agree()->isEnabled());

  // The box itself, then the text beside it: each tap flips the tick.
  struct Tap {
    QWidget* target;
    bool tickedAfter;
  };
  // The tick goes on, off, on, off, on, off, and ends unticked so that the row tap below must tick
  // it again.
  const Tap taps[] = {{g.box(), true},          {g.box(), false},        {g.consentText(), true},
                      {g.consentText(), false}, {g.consentText(), true}, {g.box(), false}};
  for (const Tap& tap : taps) {
    click(tap.target);
    EXPECT_EQ(g.box()->isChecked(), tap.tickedAfter);
    EXPECT_EQ(g.agree()->isEnabled(), tap.tickedAfter);
  }
  // The row around them is a tap target too, beside the text.
  QWidget* row = g.page->findChild<QWidget*>("consentRow");
  // Two pixels in from the lower right corner, with the click sent to the row itself and not to
  // the box or the label.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 2, row->height() - 2));
  EXPECT_TRUE(g.box()->isChecked());
  // Ticking by itself must not run either callback.
  EXPECT_EQ(g.agreed, 0);
  EXPECT_EQ(g.refused, 0);
}

// However the tick changes (the keyboard, an assistive tool's toggle, the box's own API),
// the agree button follows it.
TEST(ConsentPage, AgreeFollowsTheTickWhateverChangedIt) {
  Gate g;
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(g.box());
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->actionInterface(), nullptr);
  ASSERT_TRUE(
      box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  // The loop below runs each way twice, first to tick and then to untick, so the next way starts
  // from an unticked box again.
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"space key",
       [&] {
         // Focus first, since a key press is meant for the widget that has the focus.
         g.box()->setFocus();
         QTest::keyClick(g.box(), Qt::Key_Space);
       }},
      {"assistive toggle",
       [&] { box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction()); }},
      {"toggle()", [&] { g.box()->toggle(); }},
  };
  for (const auto& [name, flip] : ways) {
    for (bool tickedAfter : {true, false}) {
      flip();
      EXPECT_EQ(g.box()->isChecked(), tickedAfter) << name;
      EXPECT_EQ(g.agree()->isEnabled(), tickedAfter) << name;
    }
  }
  // A tick set from code must also make the button work when clicked, not just look enabled.
  g.box()->toggle();
  click(g.agree());
  EXPECT_EQ(g.agreed, 1);
}

TEST(ConsentPage, AgreeRunsOnlyOnceTicked) {
  Gate g;
  // Still unticked, so the button is disabled and the click must come to nothing.
  click(g.agree());
  EXPECT_EQ(g.agreed, 0);
  click(g.consentText());
  click(g.agree());
  EXPECT_EQ(g.agreed, 1);
  EXPECT_EQ(g.refused, 0);
}

TEST(ConsentPage, RefuseWorksTickedOrNot) {
  for (bool ticked : {false, true}) {
    // A new page for each pass, so both counters start at 0 and one click must give exactly 1.
    Gate g;
    if (ticked) click(g.box());
    ASSERT_TRUE(g.refuse()->isEnabled());
    click(g.refuse());
    EXPECT_EQ(g.refused, 1) << "ticked " << ticked;
    EXPECT_EQ(g.agreed, 0) << "ticked " << ticked;
  }
}

TEST(ConsentPage, ReadingThePolicyAndComingBackKeepsTheTick) {
  // The two passes also cover the two ways out: the ticked one leaves by the back button, the
  // unticked one by Escape.
  for (bool ticked : {true, false}) {
    Gate g;
    if (ticked) click(g.consentText());
    click(buttonWithText(g.page.get(), QStringLiteral("阅读完整政策")));
    QWidget* route = g.policyRoute();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->geometry(), g.page->rect());  // the whole window
    EXPECT_TRUE(visibleTexts(route).contains(QStringLiteral("隐私政策")));
    EXPECT_TRUE(visibleTexts(route).contains(QStringLiteral("Nimbrel · 隐私政策")));

    if (ticked) {
      click(route->findChild<QAbstractButton*>("routeBackButton"));
    } else {
      QTest::keyClick(route, Qt::Key_Escape);
    }
    // The route may still exist right after the click or key press, so the event loop runs before
    // the page is looked for again.
    spinRounds(1);
    EXPECT_EQ(g.policyRoute(), nullptr);
    EXPECT_EQ(g.box()->isChecked(), ticked);
    EXPECT_EQ(g.agree()->isEnabled(), ticked);
  }
}

TEST(PolicyPage, OpenCompletesWhenTheUserGoesBack) {
  ensureWidgetApp();
  QWidget window;
  // open() is given a nested widget, yet the route must cover the whole window and not just this
  // child.
  auto* inner = new QWidget(&window);
  showPage(&window, QSize(700, 500));
  bool done = false;
  // The coroutine runs up to its first wait inside this call, so the route can be looked up on the
  // next line. The task is kept in a variable while the page is open.
  auto waiter = openThenMark(inner, &done);
  QWidget* route = visibleChild(&window, "privacyPolicyRoute");
  ASSERT_NE(route, nullptr);
  // The window grows from 700x500 after the page has opened, so a route sized just once at opening
  // would fail here.
  window.resize(800, 600);
  QCoreApplication::processEvents();
  EXPECT_EQ(route->size(), QSize(800, 600));  // follows the window
  // One more round, so that an open() that completes without the user going back would show up in
  // the flag.
  QCoreApplication::processEvents();
  EXPECT_FALSE(done);
  click(route->findChild<QAbstractButton*>("routeBackButton"));
  spinRounds(1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(done);
}

// The sections as the reader meets them: title, then paragraphs, then bullets.
TEST(PolicyPage, ShowsElevenSectionsInOrderWithParagraphsBeforeBullets) {
  ensureWidgetApp();
  PrivacyPolicyPage page(QStringLiteral("https://example.test/privacy.html"), nullptr);
  showPage(&page, QSize(800, 4000));

  struct Expected {
    const char* title;
    int paragraphs;
    int bullets;
  };
  const Expected expected[] = {
      {"一、这份政策管什么", 3, 0},     {"二、我们在本机记录什么（默认，不上传）", 4, 0},
      {"三、我们明确不收集什么", 0, 6}, {"四、只有你自愿开启云功能时，才会上传这些", 2, 3},
      {"五、系统权限与用途", 1, 5},     {"六、与第三方共享", 1, 5},
      {"七、数据安全", 3, 0},           {"八、你的权利", 0, 6},
      {"九、未成年人", 1, 0},           {"十、政策变更", 1, 0},
      {"十一、联系我们", 2, 0},
  };
  const auto cards = page.findChildren<QWidget*>("policySectionCard");
  // The loop uses one index for the cards, the data and the expected list, so all three must be
  // equally long before it starts.
  ASSERT_EQ(cards.size(), std::size(expected));
  const auto& data = policySections();
  ASSERT_EQ(data.size(), std::size(expected));
  // Lies above any valid position, so a first card at 0 still passes. Each later card must then
  // start strictly lower than the one before.
  int previousTop = -1;
  for (size_t i = 0; i < std::size(expected); ++i) {
    QWidget* card = cards[int(i)];
    // Measured from the page, because a card's own position is relative to its parent.
    const QPoint top = card->mapTo(&page, QPoint(0, 0));
    EXPECT_GT(top.y(), previousTop) << expected[i].title;
    previousTop = top.y();

    auto labels = card->findChildren<QLabel*>();
    // findChildren() follows the object tree, not the screen, so the labels are put in order from
    // top to bottom. y() counts from each label's parent, so this relies on the labels of a card
    // sharing one parent.
    std::sort(labels.begin(), labels.end(), [&](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    QStringList kinds, texts;
    for (QLabel* l : labels) {
      kinds << l->objectName();
      texts << l->text();
    }
    // Builds the label kinds from the counts in the table. Section four, with 2 paragraphs and 3
    // bullets, expects six labels: the title, two paragraphs, then three bullets.
    QStringList wantKinds{QStringLiteral("policySectionTitle")};
    QStringList wantTexts{QString::fromUtf8(expected[i].title)};
    for (int p = 0; p < expected[i].paragraphs; ++p) wantKinds << QStringLiteral("policyParagraph");
    for (int b = 0; b < expected[i].bullets; ++b) wantKinds << QStringLiteral("policyBullet");
    // These texts come from the same data the page shows, so this checks that they arrive complete
    // and in order. A paragraph added to the data alone fails on the kinds above, whose counts are
    // written out here.
    wantTexts << data[i].paragraphs << data[i].bullets;
    EXPECT_EQ(kinds, wantKinds) << expected[i].title;
    EXPECT_EQ(texts, wantTexts) << expected[i].title;
  }
}

TEST(PolicyPage, PointsQuotedWholeAndTheAddressesStandAsWritten) {
  QStringList all;
  // Each paragraph and bullet is an entry of its own, so contains() below needs a whole entry to
  // match and a shortened sentence fails.
  for (const PolicySection& s : policySections()) all << s.paragraphs << s.bullets;
  // The wording is written out here, unlike in the section test, so a change to the policy data
  // has to be made here as well. In the repository entry, a space keeps the full stop from running
  // into the address.
  const QStringList whole{
      QStringLiteral("本政策适用于Nimbrel桌面端（Windows）、移动端（Android）与云端服务（以下统称「"
                     "本应用」）。"),
      QStringLiteral("不记录按键的顺序与内容，不读取剪贴板；"),
      QStringLiteral("不含任何第三方广告、统计或崩溃分析 SDK，不出售、不交换你的任何个人信息。"),
      QStringLiteral("社交内容：好友关系，以及你主动发送的私信与聊天大厅消息。"),
      QStringLiteral("所有权限都只在你主动操作之后才会开启，我们不申请任何与功能无关的权限。"),
      QStringLiteral(
          "网络（可选）：仅云功能、版本更新检查与地点搜索使用。不登录时本应用可完全离线运行。"),
      QStringLiteral("选择图片（可选）：仅在你设置头像时，读取你主动选中的那张图片。"),
      QStringLiteral("除上述情形以及法律法规的明确要求外，我们不会向任何第三方提供你的信息。"),
      QStringLiteral("我们的服务器：你自愿开启云功能后，上述汇总与资料会上传到我们自有的服务器。"),
      QStringLiteral("账号密码在服务端加密存储，客户端只保存会话令牌、不保存密码。"),
      QStringLiteral("无法自助处理时：也可以直接通过本政策末尾的邮箱联系我们删除。"),
      QStringLiteral("更正与咨询：通过本政策末尾的邮箱与我们联系。"),
      QStringLiteral(
          "对本政策有任何疑问、需要查阅、更正或删除你的信息，都可以通过这个邮箱联系我们。"),
      QStringLiteral(
          "无障碍采集层代码已公开，你可以自行核对它申请了哪些能力、拿到事件后怎么处理：") +
          AppLinks::sourceRepositoryUrl() +
          QStringLiteral(" 。该仓库只含采集与计量代码，不含服务器代码。"),
      QStringLiteral("邮箱：") + AppLinks::contactEmail(),
  };
  for (const QString& text : whole) EXPECT_TRUE(all.contains(text)) << text.toStdString();
  EXPECT_TRUE(AppLinks::sourceRepositoryUrl().startsWith(QStringLiteral("https://")));
  // The policy names this address as the way to reach us, so it must pass the same check the link
  // opener applies.
  EXPECT_TRUE(isOpenableExternalLink(QStringLiteral("mailto:") + AppLinks::contactEmail()));
  EXPECT_TRUE(AppLinks::privacyPolicyUrl().startsWith(QStringLiteral("https://")));
  EXPECT_TRUE(AppLinks::privacyPolicyUrl().endsWith(QStringLiteral("/privacy.html")));
}

TEST(PolicyPage, HeaderLeadsWithVersionAndTheThreeSummaryPoints) {
  ensureWidgetApp();
  // No online address is given, and the header must be complete without one.
  PrivacyPolicyPage page(QString(), nullptr);
  showPage(&page, QSize(800, 900));
  QWidget* head = page.findChild<QWidget*>("policyHeaderCard");
  ASSERT_NE(head, nullptr);
  const QStringList texts = visibleTexts(head);
  const QStringList want = QStringList{QStringLiteral("Nimbrel · 隐私政策"),
                                       QStringLiteral("版本 v1.3 · 生效日期 2026-11-08")}
                           << policySummaryPoints();
  // Compares the whole list, so an extra line or a changed order fails too.
  EXPECT_EQ(texts, want);
  // Must hold before the first point is read by index below.
  ASSERT_EQ(policySummaryPoints().size(), 3);
  EXPECT_EQ(policySummaryPoints()[0],
            QStringLiteral("只统计「移动了多远、动了多少次」两类汇总量，用来换算里程。"));
}

TEST(PolicyPage, OnlineCardWithAndWithoutAnAddress) {
  ensureWidgetApp();
  // Stands in for the system's handling of https addresses, so the click below is recorded.
  UrlRecorder system({QStringLiteral("https")});
  struct Case {
    QString address;
    QString text;
    bool button;
  };
  const Case cases[] = {
      {QStringLiteral("https://example.test/privacy.html"),
       QStringLiteral("本页内容与官网在线版一致：https://example.test/privacy.html"), true},
      {QString(), QStringLiteral("本机未配置官网地址，以本页内容为准。"), false},
  };
  for (const Case& c : cases) {
    PrivacyPolicyPage page(c.address, nullptr);
    showPage(&page, QSize(800, 4000));
    QWidget* card = page.findChild<QWidget*>("policyOnlineCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(visibleTexts(card), (QStringList{QStringLiteral("在线版"), c.text}));
    // Null when there is no address, since the card then has nothing to open.
    QAbstractButton* open = buttonWithText(card, QStringLiteral("在浏览器中打开在线版"));
    EXPECT_EQ(open != nullptr, c.button);
    if (open) {
      click(open);
      // The recorder lives across both cases, but just the first one has a button, so exactly one
      // address is expected.
      ASSERT_EQ(system.seen.size(), 1);
      EXPECT_EQ(system.seen[0], QUrl(c.address));
    }
  }
}

// Only https and mailto: addresses reach the system; everything else answers false.
TEST(OpenExternalLink, HandsOnlyHttpsAndMailAddressesToTheSystem) {
  ensureWidgetApp();
  // Also takes the schemes that must be refused. If one slipped through, it would show up in seen
  // and not reach the real system.
  UrlRecorder system({QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("mailto"),
                      QStringLiteral("file"), QStringLiteral("javascript"),
                      QStringLiteral("nimbrel"), QStringLiteral("ms-settings"),
                      QStringLiteral("ftp"), QStringLiteral("data")});
  struct Case {
    const char* address;
    bool opened;
  };
  // A permitted scheme isn't enough: mailto: needs a recipient, https: needs a host, and a host
  // with a space in it is refused. The scheme may be in capitals.
  const Case cases[] = {
      {"https://nimbrel.app/privacy.html", true},
      {"HTTPS://Example.com/Path?q=1", true},
      {"mailto:privacy@nimbrel.app", true},
      {"mailto:privacy@nimbrel.app?subject=hi", true},
      {"http://nimbrel.app/download", false},
      {"file:///etc/passwd", false},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"javascript:alert(1)", false},
      {"nimbrel://open", false},
      {"ms-settings:privacy", false},
      {"ftp://example.com/file", false},
      {"data:text/html,hi", false},
      {"mailto:", false},
      {"https://", false},
      {"https:///no-host", false},
      {"/relative/path", false},
      {"example.com", false},
      {"https://exa mple.com/", false},
      {"", false},
  };
  // A running total, because the recorder keeps its list between cases. The first four addresses
  // open, so it climbs to 4 and must stay there for every refused one.
  int expectedSeen = 0;
  for (const Case& c : cases) {
    const QString address = QString::fromUtf8(c.address);
    // The check and the opener must give the same answer for each address.
    EXPECT_EQ(isOpenableExternalLink(address), c.opened) << c.address;
    auto out = runTask(openExternalLink(address));
    // Stops here if the task failed, because the value read next would then not be there.
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(*out.value, c.opened) << c.address;
    if (c.opened) ++expectedSeen;
    // An ASSERT, so that back() below isn't called on an empty list. It also catches a refused
    // address that was recorded anyway.
    ASSERT_EQ(system.seen.size(), expectedSeen) << c.address;
    if (c.opened) {
      // Both sides are QUrl, which lowercases scheme and host, so the address in capitals compares
      // equal.
      EXPECT_EQ(system.seen.back(), QUrl(address));
    }
  }
}
