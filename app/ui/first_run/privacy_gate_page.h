// The consent page: shown by the application root instead of everything else until the
// current policy version is agreed. Two ways on: agree (only once the box is ticked) or
// refuse, which ends the application.
#pragma once

#include <QWidget>
#include <functional>

class AppButton;
class QVBoxLayout;
class TickBox;

class PrivacyGatePage : public QWidget {
  Q_OBJECT
 public:
  PrivacyGatePage(std::function<void()> onAgree, std::function<void()> onRefuse,
                  QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // The summary with the way to the full policy; the row with the box and its text; the
  // agree and refuse buttons.
  QWidget* _summaryCard(QWidget* column);
  QWidget* _consentRow(QWidget* column);
  void _addAnswers(QVBoxLayout* col, QWidget* column);
  void _setAgreed(bool agreed);
  void _readFullPolicy();

  std::function<void()> _onAgree;
  std::function<void()> _onRefuse;
  // Lives as long as the page; reading the policy on top keeps it.
  bool _agreed = false;

  TickBox* _checkBox = nullptr;
  AppButton* _agreeButton = nullptr;
};
