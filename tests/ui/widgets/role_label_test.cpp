// A paragraph label with a line height looks as a rich-text label with the same CSS line
// height did: the same pixels, the same size hints, the same height for each width.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <functional>
#include <memory>
#include <vector>

#include "theme/theme.h"
#include "ui/widgets/line_breaks.h"
#include "ui/widgets/memo_label.h"
#include "ui/widgets/role_label.h"
#include "widget_test_app.h"

namespace {

// The rich-text form the label once used, as the reference.
QString cssParagraph(const QString& plain, int lineHeightPx) {
  QString html = plain.toHtmlEscaped();
  html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  return QStringLiteral("<div style=\"line-height:%1px;\">%2</div>").arg(lineHeightPx).arg(html);
}

QImage painted(QWidget& w) {
  QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  w.render(&img, {}, {}, QWidget::DrawChildren);
  return img;
}

TEST(RoleLabelTest, LineHeightParagraphMatchesTheRichTextLayout) {
  ensureWidgetApp();
  ThemeBus::instance().setColors(AppColors::classicLight);
  // Chinese with Latin words, punctuation that may not start a line, a blank line, and
  // characters that are markup in rich text.
  const QString text = QStringLiteral(
      "只要起点和终点用鼠标的同一个部位对齐，鼠标自身的长度就完全抵消了——因为测的是位移之差。\n\n"
      "Use a ruler <b>&amp;</b> a book: 每次 100 cm (约 39.37 in) 即可。");
  struct Case {
    double px, lineHeight;
    int width;
    Qt::Alignment align;
  };
  const Case cases[] = {
      {12, 1.6, 240, Qt::AlignLeft},    {12, 1.6, 560, Qt::AlignLeft},
      {13, 1.5, 311, Qt::AlignLeft},    {14, 1.6, 200, Qt::AlignLeft},  // 22 px above 21
      {14, 1.5, 420, Qt::AlignLeft},    {14, 1.0, 300, Qt::AlignLeft},  // below the face's own
      {13, 1.6, 300, Qt::AlignHCenter},
  };
  // The second round's labels find what the first measured for the same text remembered.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.px << " px × " << c.lineHeight << " at " << c.width << ", round " << round);
      const TextStyle style{appFont(c.px), &AppColors::textMuted};
      RoleLabel mine(text, style, c.lineHeight);
      mine.setWordWrap(true);
      mine.setAlignment(c.align | Qt::AlignVCenter);
      QLabel reference;
      reference.setFont(style.font);
      reference.setPalette(mine.palette());
      reference.setWordWrap(true);
      reference.setAlignment(c.align | Qt::AlignVCenter);
      reference.setTextFormat(Qt::RichText);
      reference.setText(cssParagraph(text, qRound(c.lineHeight * c.px)));

      EXPECT_EQ(mine.sizeHint(), reference.sizeHint());
      EXPECT_EQ(mine.minimumSizeHint(), reference.minimumSizeHint());
      EXPECT_EQ(mine.heightForWidth(c.width), reference.heightForWidth(c.width));
      EXPECT_TRUE(mine.hasHeightForWidth());
      // Taller than its text, the paragraph sits in the middle as the rich text did.
      const int h = reference.heightForWidth(c.width) + 9;
      mine.resize(c.width, h);
      reference.resize(c.width, h);
      // The label keeps the last-line rule's breaks; the reference is given them by hand.
      reference.setText(cssParagraph(line_breaks::withLineBreaks(text, style.font, c.width),
                                     qRound(c.lineHeight * c.px)));
      EXPECT_EQ(painted(mine), painted(reference));
    }
}

TEST(RoleLabelTest, NewTextAndFontLayOutAgainAndStayPlain) {
  ensureWidgetApp();
  RoleLabel label(QStringLiteral("一行"), {appFont(12), &AppColors::textMuted}, 1.6);
  label.setWordWrap(true);
  const int oneLine = label.heightForWidth(300);
  label.setPlainText(QStringLiteral("第一行\n第二行\n<i>第三行</i>"));
  EXPECT_EQ(label.heightForWidth(300), 3 * oneLine);
  EXPECT_EQ(label.text(), QStringLiteral("第一行\n第二行\n<i>第三行</i>"));
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
  label.setStyle({appFont(24), &AppColors::textMuted});
  EXPECT_GT(label.heightForWidth(300), 3 * oneLine);
}

// With a line height the label keeps the paragraph laid out at the widths it was asked
// last; after any change, and past as many widths as it keeps, its answers are a new
// label's, never a layout of the old text, font or alignment.
TEST(RoleLabelTest, LaidOutParagraphsFollowEveryChange) {
  ensureWidgetApp();
  const QString text =
      QStringLiteral("只要起点和终点用鼠标的同一个部位对齐，鼠标自身的长度就完全抵消了。");
  struct Change {
    const char* what;
    std::function<void(RoleLabel&)> apply;
  };
  const std::vector<Change> changes = {
      {"new text", [](RoleLabel& l) { l.setPlainText(QStringLiteral("短的一行")); }},
      {"unwrapped", [](RoleLabel& l) { l.setWordWrap(false); }},
      {"new text, unwrapped",
       [&](RoleLabel& l) { l.setPlainText(text + QStringLiteral("\n第二段")); }},
      {"wrapped again", [](RoleLabel& l) { l.setWordWrap(true); }},
      {"font",
       [](RoleLabel& l) {
         l.setStyle({appFont(18), &AppColors::textMuted});
       }},
      {"centred", [](RoleLabel& l) { l.setAlignment(Qt::AlignCenter); }},
      {"contents margins", [](RoleLabel& l) { l.setContentsMargins(20, 3, 20, 3); }},
  };
  const auto made = [&](size_t upTo) {
    auto l = std::make_unique<RoleLabel>(text, TextStyle{appFont(12), &AppColors::textMuted}, 1.6);
    l->setWordWrap(true);
    for (size_t i = 0; i < upTo; ++i) changes[i].apply(*l);
    return l;
  };
  const std::unique_ptr<RoleLabel> label = made(0);
  const int widths[] = {60, 90, 120, 150, 200, 260, 330, 410, 500, 620, 90};
  for (size_t step = 0; step <= changes.size(); ++step) {
    SCOPED_TRACE(step == 0 ? "as made" : changes[step - 1].what);
    if (step > 0) changes[step - 1].apply(*label);
    const std::unique_ptr<RoleLabel> fresh = made(step);
    for (int asked = 0; asked < 2; ++asked) {
      EXPECT_EQ(label->sizeHint(), fresh->sizeHint());
      EXPECT_EQ(label->minimumSizeHint(), fresh->minimumSizeHint());
      for (const int width : widths)
        EXPECT_EQ(label->heightForWidth(width), fresh->heightForWidth(width)) << width;
    }
    label->resize(label->sizeHint());
    fresh->resize(label->size());
    EXPECT_EQ(painted(*label), painted(*fresh));
  }
}

// Without a line height the label (and a memo label) remembers the toolkit's answers, for
// every label in the same state; after any change they must be what the toolkit answers in
// that state, never the remembered ones.
TEST(RoleLabelTest, RememberedSizesFollowEveryChange) {
  ensureWidgetApp();
  const QString text = QStringLiteral("你的资料已通过审核，好友“跑步的猫”向你发来了好友请求。");
  struct Change {
    const char* what;
    std::function<void(QLabel&)> apply;
  };
  const std::vector<Change> changes = {
      {"text set behind its back", [](QLabel& l) { l.setText(QStringLiteral("短")); }},
      {"longer text", [&](QLabel& l) { l.setText(text + text); }},
      {"font", [](QLabel& l) { l.setFont(appFont(20)); }},
      {"no wrapping", [](QLabel& l) { l.setWordWrap(false); }},
      {"contents margins", [](QLabel& l) { l.setContentsMargins(30, 4, 30, 4); }},
      {"indent", [](QLabel& l) { l.setIndent(40); }},
      {"margin", [](QLabel& l) { l.setMargin(12); }},
      {"minimum width", [](QLabel& l) { l.setMinimumWidth(260); }},
      {"maximum width", [](QLabel& l) { l.setMaximumWidth(120); }},
  };
  const auto configure = [&](QLabel& l, size_t upTo) {
    l.setWordWrap(true);
    for (size_t i = 0; i < upTo; ++i) changes[i].apply(l);
  };
  using Make = std::function<std::unique_ptr<QLabel>()>;
  const std::pair<const char*, Make> kinds[] = {
      {"role label",
       [&] {
         return std::make_unique<RoleLabel>(text, TextStyle{appFont(12), &AppColors::textMuted});
       }},
      {"memo label",
       [&] {
         auto l = std::make_unique<MemoLabel>(text);
         l->setFont(appFont(12));
         return l;
       }},
  };
  for (const auto& [kind, make] : kinds) {
    SCOPED_TRACE(kind);
    const std::unique_ptr<QLabel> label = make();
    configure(*label, 0);
    for (size_t step = 0; step <= changes.size(); ++step) {
      SCOPED_TRACE(step == 0 ? "as made" : changes[step - 1].what);
      if (step > 0) changes[step - 1].apply(*label);
      const std::unique_ptr<QLabel> fresh = make();
      configure(*fresh, step);
      // What the toolkit answers, remembering nothing.
      QLabel toolkit(text);
      toolkit.setFont(appFont(12));
      configure(toolkit, step);
      for (int asked = 0; asked < 2; ++asked) {  // the second round answers from memory
        EXPECT_EQ(label->sizeHint(), toolkit.sizeHint());
        EXPECT_EQ(fresh->sizeHint(), toolkit.sizeHint());
        EXPECT_EQ(label->minimumSizeHint(), toolkit.minimumSizeHint());
        EXPECT_EQ(fresh->minimumSizeHint(), toolkit.minimumSizeHint());
        for (const int width : {80, 150, 300, 600, 80}) {
          EXPECT_EQ(label->heightForWidth(width), toolkit.heightForWidth(width)) << width;
          EXPECT_EQ(fresh->heightForWidth(width), toolkit.heightForWidth(width)) << width;
        }
      }
    }
  }
}

}  // namespace
