// What a window shows once a dialog opens over it: its first frame dims the pixels the
// window already showed instead of painting the window again, and whatever changed under
// it meanwhile is on screen one frame later.
#include <gtest/gtest.h>

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <functional>

#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "widget_test_app.h"

namespace {

// A solid colour that counts its paints.
class Swatch : public QWidget {
 public:
  Swatch(QColor colour, QWidget* parent) : QWidget(parent), _colour(colour) {}
  void setColour(QColor colour) {
    _colour = colour;
    update();
  }
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    QPainter(this).fillRect(rect(), _colour);
  }

 private:
  QColor _colour;
};

// Once the frame that holds the first paint of a dialog frame is done (painted and
// flushed, before the next one), runs `afterFirstFrame` and sets `framed`.
class DialogPaints : public QObject {
 public:
  explicit DialogPaints(std::function<void()> afterFirstFrame)
      : _after(std::move(afterFirstFrame)) {
    qApp->installEventFilter(this);
  }
  ~DialogPaints() override { qApp->removeEventFilter(this); }
  bool framed = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (_painted || event->type() != QEvent::Paint || !qobject_cast<SafeAlertDialog*>(watched))
      return false;
    _painted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          _after();
          framed = true;
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  std::function<void()> _after;
  bool _painted = false;
};

// What the window holds on screen, and what painting all of it again gives.
QImage onScreen(QWidget& window) {
  return window.screen()
      ->grabWindow(window.winId())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}
QImage repainted(QWidget& window) {
  return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class DialogLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(640, 480);
    swatch = new Swatch(Qt::blue, &window);
    swatch->setGeometry(0, 0, 640, 480);
    window.show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return swatch->paints > 0 && window.testAttribute(Qt::WA_Mapped); }));
    QTest::qWait(30);
  }
  void closeDialogs() {
    for (QWidget* d : DialogHost::openDialogs(&window)) DialogHost::close(d);
    QTest::qWait(50);
  }
  // The window back to its size and colour.
  void reset() {
    window.resize(640, 480);
    swatch->setGeometry(0, 0, 640, 480);
    swatch->setColour(Qt::blue);
    QTest::qWait(50);
  }
  static SafeAlertDialog* dialog() {
    return new SafeAlertDialog(QStringLiteral("标题"), new QLabel(QStringLiteral("正文")));
  }

  // Something done around a dialog's opening, as one case of a table.
  struct Opening {
    const char* name;
    std::function<void(QWidget&, Swatch&)> open;
  };

  struct AppFirst {
    AppFirst() { ensureWidgetApp(); }
  } app;
  QWidget window;
  Swatch* swatch = nullptr;
};

TEST_F(DialogLayerTest, TheFirstFrameDimsWhatWasShownWithoutPaintingItAgain) {
  QImage first;
  int paintsInFirst = -1;
  DialogPaints frames([&] {
    first = onScreen(window);
    paintsInFirst = swatch->paints;
  });
  const int before = swatch->paints;
  DialogHost::show(&window, dialog());
  ASSERT_TRUE(QTest::qWaitFor([&] { return frames.framed; }));
  EXPECT_EQ(paintsInFirst, before);
  // The dimmed blue, as a full paint gives it, around the dialog and under its corners.
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first, repainted(window));
  const QColor corner = first.pixelColor(2, 2);
  EXPECT_LT(corner.blue(), 200);
  EXPECT_GT(corner.blue(), 40);
  EXPECT_EQ(corner.red(), 0);
}

// Where the window's pixels cannot serve (a second dialog in the same pass, a resize before
// the first frame), the first frame is still what a full paint gives.
TEST_F(DialogLayerTest, TheFirstFrameIsWholeWhenThePixelsCannotServe) {
  const Opening cases[] = {
      {"two at once",
       [](QWidget& w, Swatch&) {
         DialogHost::show(&w, dialog());
         DialogHost::show(&w,
                          new SafeAlertDialog(std::nullopt, new QLabel(QStringLiteral("第二个"))));
       }},
      {"a resize",
       [](QWidget& w, Swatch& s) {
         DialogHost::show(&w, dialog());
         w.resize(700, 520);
         s.setGeometry(0, 0, 700, 520);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QImage first;
    DialogPaints frames([&] { first = onScreen(window); });
    c.open(window, *swatch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.framed; }));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first, repainted(window));
    closeDialogs();
    reset();
  }
}

// What changes under a dialog that opens in the same pass is on screen once the frames
// have passed, while the dialog is open and after it closes.
TEST_F(DialogLayerTest, WhatChangesMeanwhileIsShownAFrameLater) {
  const Opening cases[] = {
      {"a change under it",
       [](QWidget& w, Swatch& s) {
         s.setColour(Qt::red);
         DialogHost::show(&w, dialog());
       }},
      {"a change after it",
       [](QWidget& w, Swatch& s) {
         DialogHost::show(&w, dialog());
         s.setColour(Qt::green);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.open(window, *swatch);
    QTest::qWait(80);
    const QImage shown = onScreen(window);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, repainted(window));
    closeDialogs();
    EXPECT_EQ(onScreen(window), repainted(window));
    reset();
  }
}

// A window not on screen holds no pixels to reuse: the first frame paints it all.
TEST(DialogLayerHidden, AWindowNotOnScreenIsPaintedInTheFirstFrame) {
  ensureWidgetApp();
  QWidget window;
  window.setAttribute(Qt::WA_DontShowOnScreen);
  window.resize(400, 300);
  auto* swatch = new Swatch(Qt::blue, &window);
  swatch->setGeometry(0, 0, 400, 300);
  window.show();
  QTest::qWait(30);
  DialogHost::show(&window, new SafeAlertDialog(std::nullopt, new QLabel(QStringLiteral("正文"))));
  const QImage shot = window.grab().toImage();
  const QColor corner = shot.pixelColor(2, 2);
  EXPECT_GT(corner.blue(), 40);
  EXPECT_EQ(corner.red(), 0);
  EXPECT_EQ(corner.alpha(), 255);
}

}  // namespace
