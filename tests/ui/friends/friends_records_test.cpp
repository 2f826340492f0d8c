// Reading the service's records, the friend status line, the unread badge and the message
// time; and the chat list keeping its selection and scroll position through a poll.
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTest>

#include "data/friends_records.h"
#include "data/json.h"
#include "support/spin_until.h"
#include "ui/cloud/chat_view.h"
#include "ui/widgets/widget_test_app.h"

namespace {

using Json = jsonio::Json;
using namespace friends;

// A missing key or a null reads as an empty list, empty text, false or zero, so an incomplete
// answer still gives records. A list that is no array, or a number field holding another type,
// throws MalformedAnswer instead.
TEST(FriendsRecords, LenientWhereFieldsAreMissingStrictWhereTheShapeIsWrong) {
  const Json answer = Json::parse(R"({"friends": [
      {"id": "AAAA-BBBB", "nickname": "Ann", "av": 3.9, "online": "true", "st": null, "frame": 7},
      "not an object", 5,
      {"id": "CCCC-DDDD", "online": true, "bio": [["x"]], "st": {"a": 1}}],
    "incoming": null})");
  const auto list = people(answer, "friends");
  ASSERT_EQ(list.size(), 2u) << "elements that are not objects are skipped";
  // The fraction is cut off, not rounded: 3.9 gives 3.
  EXPECT_EQ(list[0].av, 3);
  EXPECT_FALSE(list[0].online) << "only JSON true counts";
  EXPECT_EQ(list[0].st, "");
  EXPECT_EQ(list[0].frame, "7") << "converted to text";
  EXPECT_EQ(list[1].nickname, "");
  EXPECT_TRUE(list[1].online);
  EXPECT_EQ(list[1].bio, "") << "a list or object is no text";
  EXPECT_EQ(list[1].st, "");
  EXPECT_TRUE(people(answer, "incoming").empty());
  EXPECT_TRUE(people(answer, "outgoing").empty());

  // Each input breaks one reader only. The other two find their key absent and return empty lists,
  // so the throw must come from the reader whose key is there. The conversion is one-way: a number
  // is accepted as text, as with frame above, but the text "3" is not accepted as a number.
  for (const char* bad : {R"({"friends": {}})", R"({"friends": [{"av": "3"}]})",
                          R"({"conversations": [{"unread": true}]})", R"({"messages": "x"})",
                          R"({"messages": [{"at": "soon"}]})"}) {
    const Json j = Json::parse(bad);
    EXPECT_THROW(
        {
          (void)people(j, "friends");
          (void)convos(j);
          (void)messages(j);
        },
        MalformedAnswer)
        << bad;
  }

  // Only a sender of exactly "me" makes a message ours; a message without a sender counts as the
  // other side's. Text of the wrong type empties that text but keeps the message, hence four
  // entries.
  const auto msgs = messages(Json::parse(R"({"messages": [
      {"from": "me", "text": "a", "at": 5}, {"from": "CCCC-DDDD", "text": "b"}, {"text": "c"},
      {"text": ["c"]}]})"));
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[3].text, "");
  EXPECT_TRUE(msgs[0].mine);
  EXPECT_FALSE(msgs[1].mine);
  EXPECT_FALSE(msgs[2].mine);
  EXPECT_EQ(msgs[2].at, 0);
}

TEST(FriendsRecords, StatusLineBadgeAndTime) {
  struct Case {
    bool online;
    const char* st;
    const char* bio;
    const char* text;
    bool green;
  };
  // A custom status shows, in green, only while the person is online. Otherwise the bio is used,
  // behind the online label if online, and the plain online or offline label stands alone when
  // there is no bio.
  const Case cases[] = {
      {true, "忙", "签名", "忙", true}, {true, "", "签名", "在线 · 签名", false},
      {true, "", "", "在线", false},    {false, "忙", "签名", "签名", false},
      {false, "忙", "", "离线", false},
  };
  for (const Case& c : cases) {
    Person p;
    p.online = c.online;
    p.st = QString::fromUtf8(c.st);
    p.bio = QString::fromUtf8(c.bio);
    const StatusLine s = statusLine(p);
    EXPECT_EQ(s.text, QString::fromUtf8(c.text));
    EXPECT_EQ(s.green, c.green) << c.text;
  }
  EXPECT_EQ(unreadBadge(0), "");
  EXPECT_EQ(unreadBadge(99), "99");
  EXPECT_EQ(unreadBadge(100), "99+");
  EXPECT_EQ(shownName(""), "匿名用户");
  // The tests run in UTC+8.
  EXPECT_EQ(messageTime(0), "1-01 08:00");
  // The month has no leading zero, while day, hour and minute are padded to two digits.
  EXPECT_EQ(messageTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7)).toMSecsSinceEpoch()),
            "3-05 09:07");
}

TEST(ChatView, APollKeepsTheSelectionAndTheScrollPositionAndAppendsOnlyWhatIsNew) {
  ensureWidgetApp();
  ChatView view;
  view.resize(500, 400);
  view.show();
  std::vector<Msg> msgs;
  for (int i = 0; i < 2000; ++i)
    msgs.push_back(
        {i % 3 == 0, QStringLiteral("第 %1 条消息，长一点的文字会折行显示。").arg(i), i * 1000LL});
  EXPECT_TRUE(view.setMessages(msgs));
  view.scrollToEnd();
  QTest::qWait(10);
  // Row heights are still changing while measuring runs, and the scroll range with them. A
  // position read earlier could move without any poll.
  ASSERT_TRUE(spinUntil([&] { return !view.measuring(); }));
  // Halfway, a jump to either end would show up as a changed value.
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
  view.selectionModel()->select(view.model()->index(1000, 0), QItemSelectionModel::Select);
  const int scroll = view.verticalScrollBar()->value();

  int resets = 0;
  // A model reset clears the selection, so new messages must arrive as inserted rows. Counting
  // resets tells the two apart.
  QObject::connect(view.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  EXPECT_FALSE(view.setMessages(msgs)) << "nothing new";
  msgs.push_back({true, QStringLiteral("新消息"), 5'000'000});
  EXPECT_TRUE(view.setMessages(msgs));
  QTest::qWait(10);
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(view.model()->rowCount(), 2001);
  EXPECT_EQ(view.verticalScrollBar()->value(), scroll);
  EXPECT_EQ(view.selectedText(), msgs[1000].text);

  // Another conversation replaces everything.
  EXPECT_TRUE(view.setMessages({msgs.begin(), msgs.begin() + 3}));
  // The three messages are a prefix of those held, yet a shorter list cannot be reached by
  // appending, so the model resets once and the selected row 1000 is gone.
  EXPECT_EQ(resets, 1);
  EXPECT_TRUE(view.selectedText().isEmpty());
}

// A long conversation opens at its end with only the last screens measured; the rows above
// are measured in the passes after, and the last message stays where it was shown.
TEST(ChatView, ALongConversationOpensAtItsEndAndMeasuresTheRestAfterwards) {
  ensureWidgetApp();
  ChatView view;
  view.resize(500, 400);
  view.show();
  std::vector<Msg> msgs;
  // Every seventh row holds long text and the others one character, so heights differ and an
  // estimate for unmeasured rows cannot fit them all.
  for (int i = 0; i < 2000; ++i)
    msgs.push_back(
        {i % 2 == 0,
         i % 7 ? QStringLiteral("好")
               : QStringLiteral(
                     "第 %1 条消息，长一点的文字会折行显示，再长一点，再长一点，再长一点。")
                     .arg(i),
         i * 1000LL});
  // The counter is static and keeps what earlier views measured, so only the difference from here
  // on counts.
  const int before = BubbleDelegate::measured();
  view.setMessages(msgs);
  view.scrollToEnd();
  // Checked before the event loop runs again, since the later passes would measure the remaining
  // rows.
  EXPECT_LT(BubbleDelegate::measured() - before, 300) << "only the rows near the end";
  const QModelIndex last = view.model()->index(1999, 0);
  const QRect shown = view.visualRect(last);
  EXPECT_EQ(shown.bottom(), view.viewport()->rect().bottom()) << "the end is in view";
  ASSERT_TRUE(spinUntil([&] { return !view.measuring(); }));
  // A lower bound, because a row may be measured more than once.
  EXPECT_GE(BubbleDelegate::measured() - before, 2000) << "every row, once the width settled";
  // Heights found above the last row change its offset in the content, so the scroll value has to
  // move along for it to stay at the same place in the viewport.
  EXPECT_EQ(view.visualRect(last), shown);
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

}  // namespace
