// The dialog frame's width and margins, its scrolling content and its results.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "support/run_task.h"
#include "theme/theme.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "widget_test_app.h"

namespace {

class Dialog : public ::testing::Test {
 protected:
  void SetUp() override { ensureWidgetApp(); }
  void TearDown() override { SafeAlertDialog::setBottomInsetOverride(std::nullopt); }

  static QLabel* text(const QString& t) {
    auto* l = new QLabel(t);
    l->setWordWrap(true);
    return l;
  }
  static QWidget* tall(int lines) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    for (int i = 0; i < lines; ++i) col->addWidget(new QLabel(QStringLiteral("第 %1 行").arg(i)));
    return w;
  }
};

TEST_F(Dialog, WidthIsCappedAndMarginsHoldInASmallWindow) {
  QWidget window;
  window.resize(1200, 800);
  window.show();
  auto* wide = new SafeAlertDialog(QStringLiteral("标题"), text(QString(400, QChar(u'字'))),
                                   {new AppButton("好")});
  DialogHost::show(&window, wide);
  QCoreApplication::processEvents();
  EXPECT_EQ(wide->width(), 420);

  auto* narrow = new SafeAlertDialog(std::nullopt, new QLabel("好"));
  DialogHost::show(&window, narrow);
  QCoreApplication::processEvents();
  EXPECT_LT(narrow->width(), 200);  // no minimum width

  window.resize(300, 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(wide->width(), 300 - 2 * 24);
  const QRect g = wide->geometry();
  EXPECT_GE(g.left(), 24);
  EXPECT_LE(g.right(), 300 - 24);
}

// Bullets of long sentences make a dialog as wide as the window allows, measured against
// the window also when it opens from inside another, narrower dialog.
TEST_F(Dialog, ParagraphsTakeTheWindowsWidthAlsoOverAnotherDialog) {
  QWidget window;
  window.resize(1100, 720);
  window.show();
  auto* first = new SafeAlertDialog(QStringLiteral("资料"), text(QStringLiteral("短的一句")));
  DialogHost::show(&window, first);
  QCoreApplication::processEvents();
  auto* bullets = new QWidget;
  auto* col = new QVBoxLayout(bullets);
  col->setContentsMargins(0, 0, 0, 0);
  for (const char* line :
       {"· 注销后云端数据进入 3 天冷静期，这期间用原账号和密码登录还能恢复，期满后彻底删除",
        "· 排行榜、好友和私聊会一并移除，好友列表里不再显示你，发出的消息也会清空",
        "· 本机记录会被清空，这台电脑上的统计从零开始，想留底请先用设置里的备份导出"})
    col->addWidget(text(QString::fromUtf8(line)));
  auto* second = new SafeAlertDialog(QStringLiteral("注销账号"), bullets, {new AppButton("取消")});
  DialogHost::show(first->content(), second);
  QCoreApplication::processEvents();
  EXPECT_EQ(second->width(), SafeAlertDialog::kMaxWidth);

  window.resize(860, 560);
  QCoreApplication::processEvents();
  EXPECT_EQ(second->width(), SafeAlertDialog::kMaxWidth);
  window.resize(400, 560);
  QCoreApplication::processEvents();
  EXPECT_EQ(second->width(), 400 - 2 * 24);
}

// Content that scrolls keeps its right edge in view: the scroll bar takes its room from
// the dialog's right padding, not from under the content. Content that grows until it
// scrolls (a section opened inside the dialog) also leaves the dialog where it was.
TEST_F(Dialog, ScrollingContentStaysInsideItsViewportAndTheDialogInPlace) {
  struct Case {
    const char* name;
    int linesAtOpen;
    int linesAddedLater;
  };
  for (const Case& c :
       {Case{"tall from the start", 30, 0}, Case{"grows until it scrolls", 3, 30}}) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(1100, 400);
    window.show();
    auto* form = tall(c.linesAtOpen);
    auto* field = new QLineEdit;
    field->setMinimumWidth(300);
    form->layout()->addWidget(field);
    auto* d = new SafeAlertDialog(QStringLiteral("表单"), form, {new AppButton("好")});
    DialogHost::show(&window, d);
    QCoreApplication::processEvents();
    QScrollArea* scroll = d->contentScroll();
    const QRect before = d->geometry();
    const int contentWidth = form->width();
    if (c.linesAddedLater > 0) {
      ASSERT_FALSE(scroll->verticalScrollBar()->isVisible());
      for (int i = 0; i < c.linesAddedLater; ++i)
        form->layout()->addWidget(new QLabel(QStringLiteral("新的一行")));
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      EXPECT_EQ(d->geometry().left(), before.left());
      EXPECT_EQ(d->width(), before.width());
      EXPECT_EQ(form->width(), contentWidth);
    }
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible());
    const int viewport = scroll->viewport()->width();
    EXPECT_LE(form->width(), viewport);
    EXPECT_LE(field->mapTo(form, QPoint(field->width(), 0)).x(), viewport);
    EXPECT_EQ(d->contentWidthFor(d->width()), viewport);
    // The bar stays inside the dialog.
    const QScrollBar* bar = scroll->verticalScrollBar();
    EXPECT_LE(bar->mapTo(d, QPoint(bar->width(), 0)).x(), d->width());
  }
}

TEST_F(Dialog, TallContentScrollsAndAnInputPanelShrinksTheVerticalMargins) {
  QWidget window;
  window.resize(600, 400);
  window.show();
  auto* ok = new AppButton("确定", AppButton::Kind::filled);
  auto* d = new SafeAlertDialog(QStringLiteral("很长的内容"), tall(60), {ok});
  DialogHost::show(&window, d);
  QCoreApplication::processEvents();
  EXPECT_EQ(d->verticalMargin(), 24);
  EXPECT_EQ(d->height(), 400 - 2 * 24);
  EXPECT_GT(d->contentScroll()->verticalScrollBar()->maximum(), 0);
  // Title and buttons stay inside the dialog.
  EXPECT_TRUE(d->rect().contains(ok->mapTo(d, ok->rect().bottomRight())));

  SafeAlertDialog::setBottomInsetOverride(120);
  QCoreApplication::processEvents();
  EXPECT_EQ(d->verticalMargin(), 12);
  EXPECT_EQ(d->horizontalMargin(), 24);
  EXPECT_EQ(d->height(), 400 - 2 * 12);
  SafeAlertDialog::setBottomInsetOverride(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(d->height(), 400 - 2 * 24);
}

// A line that appears in the content (an error under the fields) grows the dialog while
// there is room, so nothing needs a scroll bar; it shrinks back when the line goes.
TEST_F(Dialog, GrowsAndShrinksWithItsContent) {
  QWidget window;
  window.resize(900, 700);
  window.show();
  auto* body = tall(6);
  auto* error = new QLabel(QStringLiteral("给目的地起个名字\n第二行"));
  body->layout()->addWidget(error);
  error->hide();
  auto* d = new SafeAlertDialog(QStringLiteral("标题"), body, {new AppButton("好")});
  DialogHost::show(&window, d);
  QCoreApplication::processEvents();
  const int before = d->height();

  error->show();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_GE(d->height(), before + error->sizeHint().height());
  EXPECT_EQ(d->contentScroll()->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(d->rect().contains(error->mapTo(d, error->rect().bottomLeft())));

  error->hide();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(d->height(), before);
}

TEST_F(Dialog, ResultsByAwaitAndByCallback) {
  QWidget window;
  window.resize(600, 400);
  window.show();

  // A button closes it with its result.
  auto* yes = new AppButton("删除", AppButton::Kind::filled);
  auto* d = new SafeAlertDialog(QStringLiteral("删除？"), text("不能撤销"), {yes});
  QObject::connect(yes, &QPushButton::clicked, d, [d] { d->closeWith(true); });
  QTimer::singleShot(0, yes, [yes] { QTest::mouseClick(yes, Qt::LeftButton); });
  const auto answered = runTask(showSafeDialog<bool>(&window, d));
  ASSERT_TRUE(answered.ok());
  EXPECT_EQ(*answered.value, std::optional<bool>(true));
  QCoreApplication::processEvents();
  EXPECT_TRUE(DialogHost::openDialogs(&window).isEmpty());

  // A click outside closes it without a result.
  auto* d2 = new SafeAlertDialog(QStringLiteral("提示"), text("点外面关闭"));
  QTimer::singleShot(0, &window, [&window] {
    QWidget* layer = DialogHost::openDialogs(&window).value(0)->parentWidget();
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(2, 2));
  });
  const auto dismissed = runTask(showSafeDialog<bool>(&window, d2));
  ASSERT_TRUE(dismissed.ok());
  EXPECT_EQ(*dismissed.value, std::nullopt);

  // Not dismissible: a click outside does nothing; the callback gets the result.
  QVariant got;
  int calls = 0;
  auto* d3 = new SafeAlertDialog(QStringLiteral("更新"), text("必须更新"));
  SafeAlertDialog::open(
      &window, d3,
      [&](const QVariant& r) {
        got = r;
        ++calls;
      },
      false);
  QTest::mouseClick(d3->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(DialogHost::openDialogs(&window).size(), 1);
  d3->closeWith(QStringLiteral("later"));
  d3->closeWith(QStringLiteral("twice"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got.toString(), "later");
}

TEST_F(Dialog, ClosingADialogGivesTheKeyboardBackToWhatHadItBefore) {
  QWidget window;
  window.resize(600, 400);
  auto* page = new QLineEdit(&window);
  window.show();
  page->setFocus();

  // A dialog with a focused field over the window; the field.
  const auto fieldDialog = [&window](SafeAlertDialog** dialog) {
    auto* field = new QLineEdit;
    *dialog = new SafeAlertDialog(QStringLiteral("对话框"), field);
    DialogHost::show(&window, *dialog);
    field->setFocus();
    return field;
  };
  SafeAlertDialog *below = nullptr, *above = nullptr, *temporary = nullptr;
  QLineEdit* field = fieldDialog(&below);
  fieldDialog(&above);
  ASSERT_NE(window.focusWidget(), field);

  // Not the next widget of the window (the page under the dim) but the field below.
  DialogHost::close(above);
  EXPECT_EQ(window.focusWidget(), field);

  // What had it is gone: the dialog still open takes it, so Esc reaches it.
  fieldDialog(&temporary);
  fieldDialog(&above);
  DialogHost::close(temporary);
  QCoreApplication::processEvents();
  DialogHost::close(above);
  EXPECT_EQ(window.focusWidget(), below->parentWidget());

  // Esc on the last one: back to the page.
  QTest::keyClick(below->parentWidget(), Qt::Key_Escape);
  EXPECT_TRUE(DialogHost::openDialogs(&window).isEmpty());
  EXPECT_EQ(window.focusWidget(), page);
}

TEST_F(Dialog, DefaultsFillMissingParts) {
  auto* d = new SafeAlertDialog(std::nullopt, text("只有内容"));
  EXPECT_EQ(d->title(), "");
  EXPECT_TRUE(d->actions().isEmpty());
  EXPECT_EQ(d->cornerRadius(), 16);
  EXPECT_EQ(d->backgroundColor(), QColor::fromRgba(appColors().card));
  EXPECT_EQ(
      d->contentScroll()->widget()->layout() ? 0 : d->contentScroll()->contentsMargins().top(), 0);
  auto* given = new SafeAlertDialog(QStringLiteral("t"), text("c"), {}, QColor(Qt::black), 12,
                                    QMargins(20, 20, 20, 18));
  EXPECT_EQ(given->cornerRadius(), 12);
  EXPECT_EQ(given->backgroundColor(), QColor(Qt::black));
  EXPECT_EQ(given->contentPadding(), QMargins(20, 20, 20, 18));
  delete d;
  delete given;
}

}  // namespace
