// The fatal start-up screen: an error icon, "启动失败" and the message. It has no controls.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

class ErrorScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ErrorScreen(const QString& message, QWidget* parent = nullptr);
  void setMessage(const QString& message);
  QString message() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void recolor();

  QWidget* _icon = nullptr;
  QLabel* _title = nullptr;
  QLabel* _message = nullptr;
  QString _text;
};
