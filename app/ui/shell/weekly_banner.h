// The strip over the page on Sundays while the cloud is active: "本周小结已生成，看看这周的
// 变化" and "查看 ›"; a tap anywhere on it calls back.
#pragma once

#include <QWidget>
#include <functional>

class WeeklyBanner : public QWidget {
  Q_OBJECT
 public:
  explicit WeeklyBanner(std::function<void()> onTap, QWidget* parent = nullptr);
  QString text() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  std::function<void()> _onTap;
};
