// Where wrapped Chinese paragraphs break: never a lone character or a lone word with its
// full stop on the last line, nothing lost or added, every line within the width; and a
// label shows those lines.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <set>
#include <vector>

#include "theme/theme.h"
#include "ui/widgets/line_breaks.h"
#include "widget_test_app.h"

namespace {

using namespace line_breaks;

int countedChars(const QString& line) {
  static const QString closing = QStringLiteral("。，、；：？！）」』】》〉”’….,;:?!)]}%％");
  int n = 0;
  for (QChar c : line)
    if (!c.isSpace() && !closing.contains(c)) ++n;
  return n;
}

class LineBreaks : public ::testing::Test {
 protected:
  void SetUp() override { ensureWidgetApp(); }
};

// The paragraphs that ended on "可", "空。", "据。", "内容。", "出" and "保留。", at every
// width their boxes take between the minimum and the largest window.
TEST_F(LineBreaks, FixedTextsNeverEndOnALoneCharacterAtAnyWidth) {
  struct Case {
    QString text;
    double px;
  };
  const Case cases[] = {
      {QStringLiteral("参与排行榜、数据云端存储，不会侵扰用户隐私；也可加好友、私聊。选这个后需要"
                      "登录或注册一个云账号"),
       13},
      {QStringLiteral("云端数据已进入 3 天冷静期，将于 2030-03-17 之后彻底删除。这期间用原账号 + "
                      "密码登录即可恢复；本机记录已清空。"),
       14},
      {QStringLiteral("不同意将退出应用，不会采集也不会写入任何数据。同意后你仍可随时撤回：在系统设"
                      "置中关闭无障碍服务即停止采集，在设置页关闭云功能总开关即停止一切云端活动。"),
       12},
      {QStringLiteral("登录后也只上传每日汇总和你的资料，不上传任何具体操作内容。"), 13},
      {QStringLiteral("将删除 2025-03-09 及之前的所有记录，只保留最近 7 天的数据。"), 12.5},
      {QStringLiteral("这将删除今天之前（含昨天）的全部记录，今天的记录会保留。"), 12.5},
  };
  for (const Case& c : cases) {
    const QFont font = appFont(c.px);
    const QFontMetricsF fm(font);
    for (int width = 120; width <= 420; ++width) {
      SCOPED_TRACE(QStringLiteral("%1 at %2 px").arg(c.text.left(8)).arg(width).toStdString());
      const QStringList shown = lines(c.text, font, width);
      EXPECT_EQ(shown.join(QString()).remove(QLatin1Char(' ')),
                QString(c.text).remove(QLatin1Char(' ')));
      for (const QString& line : shown) EXPECT_LE(fm.horizontalAdvance(line), width + 0.5);
      if (shown.size() > 1) {
        EXPECT_GE(countedChars(shown.back()), kMinLastLine) << shown.back().toStdString();
      }
      // Only the last break moves; the ones above are the toolkit's.
      const QList<int> ours = lineBreaks(c.text, font, width);
      const QList<int> toolkit = plainLineBreaks(c.text, font, width);
      ASSERT_EQ(ours.size(), toolkit.size());
      for (int i = 0; i + 1 < ours.size(); ++i) EXPECT_EQ(ours[i], toolkit[i]);
    }
  }
}

// The rule leaves alone what needs no help: one line, a full last line, Latin text, and
// the line starts after an explicit line break.
TEST_F(LineBreaks, LeavesTextThatEndsWellAsTheToolkitBreaksIt) {
  const QFont font = appFont(13);
  const QString latin = QStringLiteral("Nimbrel counts how far your mouse travels every day, a");
  for (int width = 80; width <= 400; width += 7)
    EXPECT_EQ(lineBreaks(latin, font, width), plainLineBreaks(latin, font, width));
  EXPECT_TRUE(lineBreaks(QStringLiteral("暂无数据。"), font, 400).isEmpty());
  const QString two = QStringLiteral("第一行\n第二行");
  EXPECT_EQ(lineBreaks(two, font, 400), QList<int>{4});
  EXPECT_EQ(lines(two, font, 400),
            (QStringList{QStringLiteral("第一行"), QStringLiteral("第二行")}));
}

// The toolkit's line starts of one paragraph, laid out here.
QList<int> toolkitBreaks(const QString& text, const QFont& font, qreal width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  QList<int> out;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (line.textStart() > 0) out << line.textStart();
  }
  layout.endLayout();
  return out;
}

// Breaks are remembered; each answer still belongs to its own text, font and width, however
// the questions come (fonts that differ only in weight or spacing included).
TEST_F(LineBreaks, EveryTextFontAndWidthGetsItsOwnBreaks) {
  const QString a = QStringLiteral("登录后也只上传每日汇总和你的资料，不上传任何具体操作内容。");
  const QString b = a + QStringLiteral("再多一点");
  QFont spaced = appFont(13);
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  const QFont fonts[] = {appFont(13), appFont(13, QFont::Bold), appFont(16), spaced};
  struct Asked {
    QString text;
    QFont font;
    qreal width;
  };
  std::vector<Asked> asked;
  for (const QString& text : {a, b})
    for (const QFont& font : fonts)
      for (const qreal width : {150.0, 150.5, 233.0}) asked.push_back({text, font, width});
  std::set<QList<int>> distinct;
  for (int round = 0; round < 2; ++round) {
    for (const Asked& q : asked) {
      SCOPED_TRACE(QStringLiteral("%1 / %2 / %3")
                       .arg(q.text.size())
                       .arg(q.font.toString())
                       .arg(q.width)
                       .toStdString());
      EXPECT_EQ(plainLineBreaks(q.text, q.font, q.width), toolkitBreaks(q.text, q.font, q.width));
      distinct.insert(plainLineBreaks(q.text, q.font, q.width));
    }
    std::reverse(asked.begin(), asked.end());
  }
  EXPECT_GT(distinct.size(), 4u);  // the cases do differ
}

// A label that would end on a lone character shows the lines of the rule, at its own size.
TEST_F(LineBreaks, AWrappedLabelShowsTheRulesLines) {
  installParagraphBreaking();
  const QFont font = appFont(14);
  const QString text = QStringLiteral("这期间用原账号 + 密码登录即可恢复；本机记录已清空。");
  // A width at which the toolkit leaves "空。" alone on the last line.
  int width = 0;
  for (int w = 120; w <= 400 && !width; ++w) {
    const QList<int> plain = plainLineBreaks(text, font, w);
    if (!plain.isEmpty() && text.size() - plain.back() == 2) width = w;
  }
  ASSERT_GT(width, 0);
  auto shot = [&](const QString& shown) {
    QLabel label(shown);
    label.setTextFormat(Qt::PlainText);
    label.setWordWrap(true);
    label.setFont(font);
    label.setAttribute(Qt::WA_DontShowOnScreen);
    label.setFixedSize(width, label.heightForWidth(width));
    label.show();
    return label.grab().toImage();
  };
  const QImage ruled = shot(text);
  EXPECT_EQ(ruled, shot(withLineBreaks(text, font, width)));
  EXPECT_NE(ruled, shot(QString(text).insert(plainLineBreaks(text, font, width).back(), '\n')));
}

}  // namespace
