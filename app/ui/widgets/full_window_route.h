// A page of its own over the whole window: a title bar with a back control above the page.
// It covers the window's client area (also any dialog shown there) and follows its size;
// back (the control, Esc, Alt+Left, the mouse's back button) closes it without a result,
// the page itself may close it with one.
//
//   auto* route = new FullWindowRoute(window, QStringLiteral("登录设备"), page);
//   const QVariant result = co_await FullWindowRoute::finished(route);  // invalid: back
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class FullWindowRoute : public QWidget {
  Q_OBJECT
 public:
  // The route owns page; objectName names the route for tests ("…Route").
  FullWindowRoute(QWidget* window, const QString& title, QWidget* page,
                  const QString& objectName = QStringLiteral("fullWindowRoute"));

  QWidget* page() const { return _page; }
  // Closes the route with this result (once).
  void closeWith(const QVariant& result);
  void goBack() { closeWith(QVariant()); }

  // The route that holds widget, or none.
  static FullWindowRoute* of(QWidget* widget);
  // Completes with the route's result once it has gone (invalid after back, or when the
  // window went away).
  static QCoro::Task<QVariant> finished(QPointer<FullWindowRoute> route);

 signals:
  void closedWith(const QVariant& result);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* _page;
  QPointer<QWidget> _focusBefore;
  bool _done = false;
};
