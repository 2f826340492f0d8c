// Offers a signed-in user to attach the days recorded before any account was known (data
// owner "") to the account, so that the cloud start-up uploads them. Shown only while
// such days exist, no data owner is set and an account id is known; otherwise it takes no
// space. Compact inside the profile dialog, not compact on the login devices page.
#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class OdrixStore;
class QLabel;
class AppButton;

class ClaimDataCard : public QWidget {
  Q_OBJECT
 public:
  ClaimDataCard(OdrixStore& store, bool compact, QWidget* parent = nullptr);

  OdrixStore& store() const { return _store; }
  bool compact() const { return _compact; }
  // Reads the store again: shown or hidden, the count of days.
  void refresh();
  // Whether the card offers the claim now.
  bool offered() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // The button's action: asks, claims, saves and raises the store's change counter.
  QCoro::Task<void> _confirmAndClaim();
  // Days on record without an owner while an account could take them; 0 when none could.
  int _unclaimedDays() const;

  OdrixStore& _store;
  bool _compact;
  QWidget* _box = nullptr;
  QLabel* _title = nullptr;
  AppButton* _button = nullptr;
};
