/*
 * Turns sign-in answers, account endings and profile answers into changes of the store's config,
 * and tells listeners by signal. A login runs from readLogin, which only builds a Login, through
 * adopt, which writes it; end takes it back. A refused token comes in through announceRefused and
 * reaches noteRefused on the sessions of the calling thread. Both adopt and end raise a generation
 * counter, which limits the refusal signal to once per login.
 */
#include "data/cloud_session.h"

#include <QPointer>
#include <QThread>
#include <mutex>
#include <vector>

#include "data/account_fields.h"
#include "data/cloud.h"
#include "data/fs_path.h"
#include "data/json.h"
#include "data/json_util.h"
#include "data/owner.h"
#include "data/store.h"
#include "data/store_parts.h"

namespace {
// Every session alive: a store may be opened on a worker thread, so the list is locked, and
// a 401 reaches only the sessions of the thread that read it.
struct LiveSessions {
  std::mutex mutex;
  // Not owned: the constructor adds the pointer and the destructor takes it out.
  std::vector<CloudSession*> all;
};
LiveSessions& live() {
  static LiveSessions l;
  return l;
}
}  // namespace

CloudSession::CloudSession(OdrixStore& store) : _store(store) {
  const std::lock_guard lock(live().mutex);
  live().all.push_back(this);
}

CloudSession::~CloudSession() {
  _lifetime.end();
  // Taking the pointer out under the lock keeps announceRefused from collecting a session that is
  // already gone.
  const std::lock_guard lock(live().mutex);
  std::erase(live().all, this);
}

void CloudSession::announceRefused(const std::string& token) {
  if (token.empty()) return;
  std::vector<QPointer<CloudSession>> here;
  {
    // Held only while collecting. A listener that creates or destroys a session takes the same
    // mutex, so telling the sessions under the lock would deadlock.
    const std::lock_guard lock(live().mutex);
    for (CloudSession* s : live().all)
      if (s->thread() == QThread::currentThread()) here.emplace_back(s);
  }
  // A listener may end another session (a store closed) while this one is told.
  for (const QPointer<CloudSession>& s : here)
    if (s) s->noteRefused(token);
}

std::optional<CloudSession::Login> CloudSession::readLogin(const CloudResult& answer,
                                                           const std::string& account,
                                                           bool registering, bool remember,
                                                           bool autoLogin) {
  if (!answer.ok() || answer.text("token").empty() || answer.text("id").empty())
    return std::nullopt;
  using namespace accountfield;
  const auto& data = answer.data();
  Login l;
  l.token = answer.text("token");
  l.accountId = boundedText(answer.text("id"), kShortId);
  // Only a missing or non-text nickname falls back to the account name; an empty text stays empty.
  l.nickname = boundedText(cloudjson::isText(data, "nickname") ? answer.text("nickname") : account,
                           kNickname);
  // Left unset when the answer has no such text, and adopt then keeps the stored value; an empty
  // text does overwrite it.
  if (cloudjson::isText(data, "bio")) l.bio = boundedText(answer.text("bio"), kBio);
  if (cloudjson::isText(data, "intro")) l.intro = boundedText(answer.text("intro"), kIntro);
  if (cloudjson::isText(data, "email")) l.email = boundedText(answer.text("email"), kEmail);
  l.account = account;
  l.registering = registering;
  l.remember = remember;
  l.autoLogin = autoLogin;
  return l;
}

const std::string& CloudSession::token() const { return _store.config.cloudToken; }
const std::string& CloudSession::accountId() const { return _store.config.cloudId; }

// False on a first login and for the same account. Since end leaves cloudId in place, this also
// works after a sign-out or an expiry.
bool CloudSession::replacesAccount(const Login& login) const {
  const std::string& previous = _store.config.cloudId;
  return !previous.empty() && previous != login.accountId;
}

// The number of local days whose ownership is still open. With 12 stored days, no recorded owner
// and no earlier account it gives 12; with an owner recorded, or another account signing in, it
// gives 0.
int64_t CloudSession::claimQuestionDays(const Login& login) const {
  const auto localDays = static_cast<int64_t>(_store.dayBuckets().size());
  if (replacesAccount(login) || !_store.config.dataOwnerId.empty()) return 0;
  return localDays;
}

void CloudSession::adopt(const Login& login, std::optional<bool> claim) {
  AppConfig& c = _store._config;
  // Must be read before cloudId is overwritten below, or the login would be compared with itself
  // and never count as another account.
  const bool anotherAccount = replacesAccount(login);
  const int64_t localDays = static_cast<int64_t>(_store.dayBuckets().size());
  const std::string currentOwner = c.dataOwnerId;
  if (anotherAccount) _clearMirror();

  // The account's part replaced as a whole, with no wait in between: written and marked.
  c.cloudToken = login.token;
  c.cloudId = login.accountId;
  c.nickname = login.nickname;
  if (login.bio) c.bio = *login.bio;
  if (login.intro) c.intro = *login.intro;
  if (login.email) c.cloudEmail = *login.email;
  if (login.registering) {
    c.cloudAccount = login.account;
    c.rememberAccount = true;
    c.autoLogin = true;
  } else {
    c.rememberAccount = login.remember;
    // Automatic login needs a remembered account: remember false with autoLogin true stores false,
    // and the account name is emptied too.
    c.autoLogin = login.remember && login.autoLogin;
    c.cloudAccount = login.remember ? login.account : std::string();
  }
  if (anotherAccount) {
    // Progress and notices tied to the previous account; signing in again to the same account
    // keeps them.
    c.syncSince = 0;
    c.reportedUpTo.clear();
    c.cloudRestoreNoticeShown = false;
    c.weeklyNoticeSunday.clear();
  }
  c.cloudEnabled = true;
  c.cloudPromptDismissed = false;
  if (const auto owner =
          resolveDataOwner(claim, currentOwner, localDays, login.accountId, anotherAccount))
    c.dataOwnerId = *owner;
  // Only an explicit yes claims the days; no answer counts like a no here.
  if (claim.value_or(false)) _store.claimAnonymousDays(login.accountId);
  _store.markTokenDirty();
  _store.markConfigDirty();
  // Raised before the signal, so listeners already see the new login's generation.
  ++_generation;
  emit accountChanged();
}

// Every ending drops the token and switches the cloud off. Signing out also clears the mirror and
// the sync progress, deletion clears the data owner, and expiry keeps all of these so the same
// account can continue.
void CloudSession::end(Ending why) {
  AppConfig& c = _store._config;
  const bool wasSignedIn = !c.cloudToken.empty();
  if (why == Ending::deleted) _store.pruneOlderThan(999);
  if (why == Ending::signedOut) _clearMirror();
  c.cloudToken.clear();
  c.autoLogin = false;
  c.cloudEnabled = false;
  if (why != Ending::expired) c.cloudPromptDismissed = false;
  if (why == Ending::signedOut) {
    c.syncSince = 0;
    c.reportedUpTo.clear();
    c.cloudRestoreNoticeShown = false;
    c.weeklyNoticeSunday.clear();
  }
  // Days recorded from now on belong to nobody, not to the deleted account.
  if (why == Ending::deleted) c.dataOwnerId.clear();
  _store.markTokenDirty();
  _store.markConfigDirty();
  // Ending a session that had no token still updates the config but announces nothing.
  if (!wasSignedIn) return;
  ++_generation;
  emit accountChanged();
}

void CloudSession::_clearMirror() {
  store_parts::removeFile(joinPath(_store.dir(), "cloud_mirror.json"));
  emit mirrorCleared();
}

void CloudSession::noteRefused(const std::string& token) {
  if (token.empty() || token != this->token() || _refusedGeneration == _generation) return;
  // Set before the signal, so several requests refused together give one authExpired. At
  // generation 4 the first 401 stores 4 and later ones return early; the next adopt makes it 5 and
  // a refusal counts again.
  _refusedGeneration = _generation;
  emit authExpired();
}

// Expects a successful answer, since absent members take fallbacks such as avatar version 0 and
// status mode 1. With keepEdit the local nickname, status, bio and intro stay untouched.
bool CloudSession::applyAccountAnswer(const CloudResult& me, bool keepEdit) {
  using namespace accountfield;
  AppConfig& c = _store._config;
  const int avatarVersion = jsonio::clampToInt(me.integer("av", 0));
  const bool avatarPending = me.text("av_status") == "pending";
  std::string nickname =
      keepEdit ? c.nickname : boundedText(me.text("nickname", c.nickname), kNickname);
  std::string bioPending = boundedText(me.text("bio_pending", ""), kBio);
  std::string bioStatus = boundedText(me.text("bio_status", "none"), kShortId);
  const int statusMode = keepEdit ? c.statusMode : jsonio::clampToInt(me.integer("status_mode", 1));
  std::string statusText =
      keepEdit ? c.statusText : boundedText(me.text("status_text", ""), kStatusText);
  std::string frame = boundedText(me.text("frame", ""), kShortId);

  // Compared before the moves below empty the locals. Bio and intro are not part of the returned
  // value, but the comparison with the earlier copy still marks the config dirty for them.
  const bool changed = avatarVersion != c.avatarVersion || avatarPending != c.avatarPending ||
                       nickname != c.nickname || bioPending != c.bioPendingText ||
                       bioStatus != c.bioStatus || statusMode != c.statusMode ||
                       statusText != c.statusText || frame != c.frame;
  const AppConfig before = c;
  c.avatarVersion = avatarVersion;
  c.avatarPending = avatarPending;
  c.nickname = std::move(nickname);
  c.bioPendingText = std::move(bioPending);
  c.bioStatus = std::move(bioStatus);
  c.statusMode = statusMode;
  c.statusText = std::move(statusText);
  c.frame = std::move(frame);
  if (!keepEdit) {
    c.bio = boundedText(me.text("bio", c.bio), kBio);
    c.intro = boundedText(me.text("intro", c.intro), kIntro);
  }
  if (!(before == c)) _store.markConfigDirty();
  return changed;
}

bool CloudSession::wearFrame(std::string frame) {
  if (frame == _store.config.frame) return false;
  _store._config.frame = std::move(frame);
  _store.markConfigDirty();
  return true;
}

// Unlike wearFrame, changes the value in memory without marking the config dirty.
void CloudSession::holdWornFrame(std::string frame) { _store._config.frame = std::move(frame); }

void CloudSession::editProfile(const ProfileEdit& edit) {
  _store.changeConfig([&](AppConfig& c) {
    c.nickname = edit.nickname;
    c.bio = edit.bio;
    c.intro = edit.intro;
    c.statusMode = edit.statusMode;
    c.statusText = edit.statusText;
  });
}

void CloudSession::bindEmail(std::string address) {
  _store.changeConfig([&](AppConfig& c) {
    c.cloudEmail = std::move(address);
    c.emailBindPromptDismissed = true;
  });
}

// One token is held at a time. Clearing needs a match, so a late result for an older login cannot
// wipe the mark of a newer one.
void CloudSession::noteProfileEditUnsent(const std::string& token, bool unsent) {
  if (unsent)
    _unsentEditToken = token;
  else if (_unsentEditToken == token)
    _unsentEditToken.clear();
}

bool CloudSession::profileEditUnsent(const std::string& token) const {
  // The empty check matters because an empty stored token means nothing is unsent, and would
  // otherwise match.
  return !token.empty() && _unsentEditToken == token;
}
