// The full privacy policy: a header card with the summary, one card per section and the
// card for the online copy. open() shows it as a page of its own over the whole window.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class PrivacyPolicyPage : public QWidget {
  Q_OBJECT
 public:
  // The online copy at the application's fixed address.
  explicit PrivacyPolicyPage(QWidget* parent = nullptr);
  // The online copy at onlineAddress; an empty address says the page is all there is.
  PrivacyPolicyPage(const QString& onlineAddress, QWidget* parent);

  // Shows a new policy page, with a title bar and a back control, over the whole window
  // that holds context; completes when the user goes back (or the window goes away).
  static QCoro::Task<void> open(QWidget* context);

 private:
  QWidget* _onlineCard(QWidget* column);
  void _openOnline();

  QString _onlineAddress;
};
