// The signed-in session: the one owner of the login (the token and the account it belongs
// to) in the configuration. A sign-in or registration answer is read whole into a Login and
// adopted in one step, with no wait between its writes, so the data folder holds a login
// whole or not at all; a sign-out ends it the same way. Each change of the account is
// announced once with accountChanged; a 401 to the login in use with authExpired.
//
// Owned by the store (OdrixStore::session()), so it lives exactly as long as the
// configuration it writes, and it writes only through the store's documented door for the
// account's fields (written whole and marked; the owner of the change saves).
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "core/lifetime.h"

class OdrixStore;
struct CloudResult;

class CloudSession : public QObject {
  Q_OBJECT
 public:
  explicit CloudSession(OdrixStore& store);
  ~CloudSession() override;

  // A sign-in or registration answer as it will be stored.
  struct Login {
    std::string token;
    std::string accountId;
    std::string nickname;
    std::optional<std::string> bio{}, intro{}, email{};
    std::string account;  // the account name as typed
    bool registering = false;
    bool remember = false;
    bool autoLogin = false;
  };
  // The login an answer carries, its texts bounded; none without a token or an account id.
  static std::optional<Login> readLogin(const CloudResult& answer, const std::string& account,
                                        bool registering, bool remember, bool autoLogin);

  // The login in use: "" when signed out. A call reads it as it is sent, never earlier.
  const std::string& token() const;
  const std::string& accountId() const;
  // A stamp of the login in use; every sign-in and sign-out moves it on. A call made under
  // one stamp whose answer comes under another was made for a login that has ended.
  uint64_t generation() const { return _generation; }
  bool isCurrent(uint64_t generation) const { return generation == _generation; }
  // The login a call goes out with, taken as it is sent. An answer that comes back after
  // that login ended (a sign-out, another account) is a cancelled call: it changes nothing.
  struct Call {
    std::string token;
    uint64_t generation = 0;
  };
  Call call() const { return {token(), _generation}; }
  bool isCurrent(const Call& call) const {
    return call.generation == _generation && call.token == token();
  }

  // Whether adopting login replaces another account than the one stored (not a first one).
  bool replacesAccount(const Login& login) const;
  // The number of local days the claim question asks about for this login; 0: not asked.
  int64_t claimQuestionDays(const Login& login) const;
  // Adopts the login whole: the account's fields, the sync marks of another account, the
  // data owner and, when the user said yes, the unowned days; cloud switch on. Another
  // account's pulled days (cloud_mirror.json) go first. Marks the configuration and the
  // token; announces accountChanged. claim: the answer to the claim question, none when it
  // was not asked.
  void adopt(const Login& login, std::optional<bool> claim);

  // How a login ends here.
  enum class Ending {
    signedOut,    // the user signed out (the sync marks of the account go too)
    expired,      // the service refused the login
    revokedHere,  // this device's login was ended on the devices page
    deleted,      // the account was deleted (the days recorded become nobody's)
  };
  // Ends the login in use (nothing when signed out): token "", automatic login and cloud
  // switch off; a sign-out drops the pulled days too. Marked, not saved; announces
  // accountChanged.
  void end(Ending why);
  // ---- the account's fields ----
  // The account's answer (its profile, review states, status and worn frame) copied in,
  // bounded; with keepEdit the texts of an unsent profile edit stay. Written whole and
  // marked, not announced. Whether a compared field changed.
  bool applyAccountAnswer(const CloudResult& me, bool keepEdit);
  // The frame the account wears; marked, not announced. Whether it changed.
  bool wearFrame(std::string frame);
  // The same as the about page loads it: neither marked nor announced, it reaches the file
  // with the next save that writes the configuration.
  void holdWornFrame(std::string frame);
  // The profile dialog's edit; each field it changed is announced.
  struct ProfileEdit {
    std::string nickname, bio, intro;
    int statusMode = 1;
    std::string statusText;
  };
  void editProfile(const ProfileEdit& edit);
  // The e-mail bound to the login: the one-time bind prompt is done with too.
  void bindEmail(std::string address);
  // The profile dialog saved texts locally that the service refused: the next refresh of
  // that login sends them again and, while that fails, keeps them.
  void noteProfileEditUnsent(const std::string& token, bool unsent);
  bool profileEditUnsent(const std::string& token) const;

  // Tells the session the service answered 401 to token: when it is the login in use,
  // authExpired is announced (once per login).
  void noteRefused(const std::string& token);
  // The cloud client's report of a 401 to a call sent with token: every session on this
  // thread hears it, and only the one whose login it is announces authExpired.
  static void announceRefused(const std::string& token);

  Guarded<CloudSession> guard() { return {this, _lifetime}; }

 signals:
  // Another account, or none, is signed in now.
  void accountChanged();
  // The service refused the login in use: whoever offers the login again listens.
  void authExpired();
  // cloud_mirror.json was deleted: whoever holds its days in memory drops them too.
  void mirrorCleared();

 private:
  void _clearMirror();

  OdrixStore& _store;
  uint64_t _generation = 0;
  uint64_t _refusedGeneration = UINT64_MAX;
  std::string _unsentEditToken;
  Lifetime _lifetime;
};
