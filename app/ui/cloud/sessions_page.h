// The login devices page: every login of the account, ending one or all others, naming
// this device's login, and the claim-data card. Opened over the whole window by the
// profile dialog; it closes with true after this device's own login was ended.
#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/cloud_session.h"
#include "data/json.h"
#include "data/store.h"

class OdrixStore;
struct CloudResult;
class QLabel;
class QVBoxLayout;
class AppButton;
class ClaimDataCard;
class Spinner;

class SessionsPage : public QWidget {
  Q_OBJECT
 public:
  using Json = jsonio::Json;

  SessionsPage(std::string token, OdrixStore& store, std::function<void()> onSignedOut,
               QWidget* parent = nullptr);

  const std::string token;
  OdrixStore& store;
  const std::function<void()> onSignedOut;

  // Shows a new page over the window of context; true when this device was signed out.
  static QCoro::Task<bool> open(QPointer<QWidget> context, std::string token, OdrixStore& store,
                                std::function<void()> onSignedOut);

  // The most logins the page lists: each is a card of widgets, and nobody has this many.
  // "退出其他 N 台设备" still counts every other login of the answer.
  static constexpr size_t kMaxSessions = 100;

  bool loading() const { return _loading; }
  bool busy() const { return _busy; }
  const std::vector<Json>& sessions() const { return _sessions; }
  std::optional<QString> error() const { return _error; }

 private:
  // Tests check the card texts.
  friend struct SessionsPageProbe;

  QCoro::Task<void> _load();
  QCoro::Task<void> _revoke(Json entry);
  QCoro::Task<void> _revokeOthers();
  QCoro::Task<void> _rename(Json entry);

  static QString _label(const Json& entry, int position);
  static QString _platformIcon(const Json& entry);
  static QString _date(int64_t ms);
  // The span from ms to now in whole units: "刚刚", "n 分钟前", "n 小时前", "n 天前".
  static QString _ago(int64_t ms, std::chrono::system_clock::time_point now);

  void _rebuild();
  // After a request: not busy; on failure the error is shown. True when it succeeded.
  bool _answered(const CloudResult& r);
  QWidget* _sessionCard(const Json& entry, int position);
  // Takes the first kMaxSessions logins of an answer (and this device's) and counts the
  // other logins.
  void _keep(const CloudResult& r);

  // After a wait: the store is still there and the login the page was opened for is still
  // the signed-in one; otherwise the answer changes nothing.
  bool _live() const { return _storeGuard && _storeGuard->session().token() == token; }

  StoreGuard _storeGuard;
  std::vector<Json> _sessions;
  int _otherCount = 0;
  bool _loading = true;
  bool _busy = false;
  std::optional<QString> _error;
  QMap<int64_t, bool> _ipShown;

  Spinner* _spinner = nullptr;
  QWidget* _column = nullptr;
  QWidget* _errorBox = nullptr;
  QLabel* _errorText = nullptr;
  QVBoxLayout* _cards = nullptr;
  ClaimDataCard* _claim = nullptr;
  AppButton* _others = nullptr;
};
