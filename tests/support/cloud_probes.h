// Forwarders to the private operations of the cloud pages and dialogs, for the tests, the
// benchmarks and the screenshots: a fetch or a chat opened at once, a send while the
// controls are disabled, the texts of the account cards.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <string>

#include "data/cloud.h"
#include "ui/cloud/auth_dialog.h"
#include "ui/cloud/friends_page.h"
#include "ui/cloud/leaderboard_page.h"
#include "ui/cloud/profile_dialog.h"
#include "ui/cloud/sessions_page.h"

struct AuthDialogProbe {
  static void submit(AuthDialog& d) { d._submit(); }
  static void sendCode(AuthDialog& d) { d._sendCode(); }
};

struct FriendsPageProbe {
  static void openChat(FriendsPage& p, const QString& id) { p._openChat(id); }
  static QCoro::Task<void> sendMsg(FriendsPage& p) { return p._sendMsg(); }
};

struct LeaderboardPageProbe {
  static QCoro::Task<void> fetch(LeaderboardPage& p, bool force) { return p._fetch(force); }
  static void shift(LeaderboardPage& p, int delta) { p._shift(delta); }
  static std::string dateFor(const LeaderboardPage& p, int offset) { return p._dateFor(offset); }
  static QString labelFor(const LeaderboardPage& p, int offset) { return p._labelFor(offset); }
};

struct ProfileDialogProbe {
  static QString deletedText(int graceDays, int64_t graceUntilMs) {
    return ProfileDialog::_deletedText(graceDays, graceUntilMs);
  }
  static QCoro::Task<void> showDeletedNotice(QWidget* context, int graceDays,
                                             int64_t graceUntilMs) {
    return ProfileDialog::_showDeletedNotice(context, graceDays, graceUntilMs);
  }
};

struct SessionsPageProbe {
  using Json = SessionsPage::Json;
  static QString label(const Json& entry, int position) {
    return SessionsPage::_label(entry, position);
  }
  static QString platformIcon(const Json& entry) { return SessionsPage::_platformIcon(entry); }
  static QString ago(int64_t ms, std::chrono::system_clock::time_point now) {
    return SessionsPage::_ago(ms, now);
  }
};
