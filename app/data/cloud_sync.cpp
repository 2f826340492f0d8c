#include "data/cloud_sync.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <memory>

#include "core/format.h"
#include "data/account_fields.h"
#include "data/cloud_session.h"
#include "data/deadline_wait.h"
#include "data/detached_task.h"
#include "data/json.h"
#include "data/json_util.h"

using Json = jsonio::Json;

namespace {

const char kPlatform[] = "windows";

// The record of date owned by owner, or none (also for owner "").
OdrixStore::DayRef ownedRecord(const OdrixStore& store, const std::string& date,
                               const std::string& owner) {
  if (owner.empty()) return nullptr;
  for (const OdrixStore::DayRef& r : store.recordsOf(date))
    if (r && r->ownerId == owner) return r;
  return nullptr;
}

std::vector<std::string> localDates(const OdrixStore& store) {
  std::vector<std::string> out = store.dayBuckets().keys();
  std::sort(out.begin(), out.end());
  return out;
}

QString numberText(double x) {
  // The service's number as it would be written: whole values without a fraction.
  if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 1e15)
    return QString::number(static_cast<long long>(x));
  return QString::number(x, 'g', 17);
}

}  // namespace

CloudSync::CloudSync() = default;
CloudSync::CloudSync(Hooks h) : hooks(std::move(h)) {}

void CloudSync::detach(QCoro::Task<void> task) {
  runDetached(std::move(task), [](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      cloudLog(QStringLiteral("后台任务失败：") + QString::fromUtf8(e.what()));
    } catch (...) {
      cloudLog(QStringLiteral("后台任务失败"));
    }
  });
}

// ---- day reporting ----
//
// Every operation below holds the store and this object by their guards and checks both
// after each wait: a quit or a closed window may free either while an answer is awaited.

void CloudSync::maybeUploadTick(OdrixStore& store, bool changed) {
  if (!changed) return;
  if (_book.uploading) return;
  if (!cloudActive(store.config)) return;
  if (_now(store) - _book.lastUpload > kReportSpacing) detach(uploadDay(store, _now(store)));
}

QCoro::Task<void> CloudSync::uploadDay(StoreGuard store, TimePoint at) {
  const Guarded<CloudSync> self = _self();
  if (!store || _book.uploading || !cloudActive(store->config)) co_return;
  const std::string key = dateKey(at);
  const OdrixStore::DayRef record = ownedRecord(*store, key, store->config.cloudId);
  if (!record) co_return;

  _book.uploading = true;
  try {
    store->changeConfig([&](AppConfig& c) {
      if (c.reportSeqDate != key) {
        c.reportSeq = 0;
        c.reportSeqDate = key;
      }
      // A service that named the largest sequence leaves ours there rather than wrapping.
      if (c.reportSeq < std::numeric_limits<int>::max()) c.reportSeq += 1;
    });
    const AppConfig& c = store->config;
    const std::string token = store->session().token();
    Json body = Json::object();
    body["date"] = key;
    body["device_id"] = c.deviceId;
    body["seq"] = c.reportSeq;
    body["platform"] = kPlatform;
    body["record"] = record->toJson();
    const CloudResult r = co_await CloudApi::report(token, std::move(body));
    if (!self) co_return;
    if (!store) {
      _book.uploading = false;
      co_return;
    }

    // A failed report waits the same spacing as a successful one, so an unreachable or
    // refusing service is not asked again at every active tick.
    _book.lastUpload = _now(*store);
    if (!r.ok() && r.status == 409) {
      if (r.hasData() && r.number("seq")) {
        const int64_t theirs = r.integer("seq");
        if (theirs >= store->config.reportSeq) {
          store->setConfig(&AppConfig::reportSeq,
                           jsonio::clampToInt(
                               std::min<int64_t>(theirs, std::numeric_limits<int>::max() - 1) + 1));
        }
      } else if (const auto cm = r.number("cm")) {
        cloudLog(QStringLiteral("本机这天的值比云端小，未上传（云端 %1）").arg(numberText(*cm)));
      }
    }
  } catch (...) {
  }
  if (self) _book.uploading = false;
}

QCoro::Task<void> CloudSync::uploadDayWithin(StoreGuard store, TimePoint at, int limitMs) {
  if (!store) co_return;
  // The deadlines are copied before the wait: this object may go while it runs.
  const DeadlineFactory deadlines = hooks.deadlines;
  co_await finishesWithin(uploadDay(store, at), std::chrono::milliseconds(limitMs), deadlines);
}

// ---- start-up ----

QCoro::Task<void> CloudSync::cloudStartup(StoreGuard store) {
  const Guarded<CloudSync> self = _self();
  if (!store || _book.cloudStartupRunning) co_return;
  _book.cloudStartupRunning = true;
  try {
    // Days claimed while a back-fill runs may have missed its batch: one more run then,
    // rather than waiting for the next start of the program.
    int revision = 0;
    do {
      revision = store->revision.value();
      co_await cloudStartupBody(store);
      if (!self) co_return;
    } while (store && store->revision.value() != revision);
  } catch (...) {
    if (self) _book.cloudStartupRunning = false;
    throw;
  }
  _book.cloudStartupRunning = false;
  if (store) detach(maybePromptBindEmail(store));
}

QCoro::Task<void> CloudSync::cloudStartupBody(StoreGuard store) {
  const Guarded<CloudSync> self = _self();
  const auto gone = [&] { return !self || !store; };
  // A day's report in flight (the first active tick's): wait for it to end rather than
  // leave this run without its pull and back-fill; each request has its own time limits.
  while (!gone() && cloudActive(store->config) && _book.uploading) {
    co_await sleepOn({}, std::chrono::milliseconds(50));
  }
  if (gone() || !cloudActive(store->config)) co_return;

  // A. Pull other devices' days.
  const CloudSession::Call login = store->session().call();
  const CloudResult pulled = co_await CloudApi::sync(login.token, store->config.syncSince);
  if (gone() || !store->session().isCurrent(login)) co_return;
  if (pulled.ok()) {
    if (!_book.cloudMirror) {
      CloudMirror loaded = co_await CloudMirror::load(store->dir());
      if (gone()) co_return;
      if (!_book.cloudMirror) _book.cloudMirror = std::move(loaded);
    }
    std::optional<CloudMirror>& mirror = _book.cloudMirror;
    const AppConfig& c = store->config;
    // Days pulled for another account in this run stay out of this account's file.
    if (!mirror->accountId.empty() && mirror->accountId != c.cloudId) mirror->clear();
    mirror->accountId = c.cloudId;
    mirror->mergeList(pulled.data().contains("days") ? pulled.data().at("days") : Json::array(),
                      c.deviceId);
    try {
      // The file's text is made before the wait.
      co_await mirror->save(store->dir());
    } catch (...) {
      // The merged mirror stays in memory; the next successful pull writes it.
    }
    if (gone()) co_return;
    if (pulled.number("server_time")) {
      store->setConfig(&AppConfig::syncSince, pulled.integer("server_time"));
    }
    if (_mounted()) _rebuild();

    if (!store->config.cloudRestoreNoticeShown && store->dayBuckets().empty() &&
        !_book.cloudMirror->empty()) {
      store->setConfig(&AppConfig::cloudRestoreNoticeShown, true);
      if (_mounted() && hooks.snackBar) {
        hooks.snackBar(QStringLiteral("云端有 %1 天的历史记录，已保存到本机——你的数据没有丢。")
                           .arg(_book.cloudMirror->days.size()),
                       6000);
      }
    }
  }

  // B. Local data of another account: say so once per run.
  if (hasForeignData(store->config.dataOwnerId, store->config.cloudId) &&
      !_book.foreignNoticeShown) {
    _book.foreignNoticeShown = true;
    if (hooks.snackBar) {
      hooks.snackBar(
          QStringLiteral(
              "本机这些记录属于另一个账号，不会上传到当前账号。如需并入，请在账号页确认。"),
          7000);
    }
  }

  // C. Back-fill, unless the login ended while the pull ran.
  if (!cloudActive(store->config)) co_return;
  co_await _backfill(store);
}

QCoro::Task<void> CloudSync::_backfill(StoreGuard store) {
  const Guarded<CloudSync> self = _self();
  if (!store) co_return;
  const std::vector<std::string> local = localDates(*store);
  if (local.empty()) co_return;
  const std::string today = dateKey(_now(*store));

  {
    const AppConfig& c = store->config;
    if (c.uploadedDatesJson.empty() && !c.reportedUpTo.empty()) {
      store->setConfig(&AppConfig::uploadedDatesJson, migrateUploadedDates(local, c.reportedUpTo));
    }
  }

  const AppConfig& c = store->config;
  std::map<std::string, OdrixStore::DayRef> owned;
  std::map<std::string, std::string> ownerByDate;
  std::vector<std::string> ownedDates;
  for (const std::string& d : local) {
    if (OdrixStore::DayRef r = ownedRecord(*store, d, c.cloudId)) {
      owned.emplace(d, std::move(r));
      ownerByDate.emplace(d, c.cloudId);
      ownedDates.push_back(d);
    }
  }
  const std::vector<std::string> candidates =
      uploadableDays(c.cloudId, c.dataOwnerId, ownerByDate, ownedDates, c.reportedUpTo, today,
                     c.uploadedDatesJson);
  std::vector<std::string> toSend;
  for (const std::string& d : candidates)
    if (owned.count(d)) toSend.push_back(d);
  if (toSend.empty()) co_return;

  _book.uploading = true;
  try {
    Json days = Json::array();
    for (const std::string& d : toSend) {
      Json e = Json::object();
      e["date"] = d;
      e["device_id"] = c.deviceId;
      e["platform"] = kPlatform;
      e["record"] = owned.at(d)->toJson();
      days.push_back(std::move(e));
    }
    Json body = Json::object();
    body["days"] = std::move(days);
    const CloudSession::Call login = store->session().call();
    const CloudResult r = co_await CloudApi::report(login.token, std::move(body));
    if (!self) co_return;
    if (!r.ok()) {
      _book.lastUploadError = *r.error;
      cloudLog(QStringLiteral("补报被拒：%1 %2").arg(r.status).arg(*r.error));
    } else if (store && store->session().isCurrent(login)) {
      co_await store->recordUploaded(toSend);
      if (!self) co_return;
      if (store) {
        store->setConfig(&AppConfig::reportedUpTo, local.back());
        _book.lastUpload = _now(*store);
      }
    }
  } catch (...) {
  }
  if (self) _book.uploading = false;
}

QCoro::Task<void> CloudSync::maybePromptBindEmail(StoreGuard store) {
  const Guarded<CloudSync> self = _self();
  if (!store || _book.bindPromptOpen) co_return;
  const AppConfig& c = store->config;
  if (!isSignedIn(c) || !c.cloudEmail.empty() || c.emailBindPromptDismissed) co_return;
  if (!hooks.showBindEmailDialog || !_canShowDialogs() || !_mounted()) co_return;
  _book.bindPromptOpen = true;
  try {
    const bool bound = co_await hooks.showBindEmailDialog();
    if (!self) co_return;
    if (!bound && store) {
      store->setConfig(&AppConfig::emailBindPromptDismissed, true);
      co_await store->save();
      if (!self) co_return;
    }
  } catch (...) {
    if (self) _book.bindPromptOpen = false;
    throw;
  }
  if (_mounted()) _rebuild();
  _book.bindPromptOpen = false;
}

// ---- the settings page's checks ----

QCoro::Task<ResendResult> CloudSync::resendAllDays(StoreGuard store) {
  const Guarded<CloudSync> self = _self();
  const ResendResult gone{QStringLiteral("还没准备好，稍后再试"), false};
  if (!store) co_return gone;
  const AppConfig& c = store->config;
  if (!cloudActive(c))
    co_return ResendResult{QStringLiteral("云功能没开或未登录，先把云功能打开"), false};
  if (!dataBelongsTo(c.dataOwnerId, c.cloudId))
    co_return ResendResult{QStringLiteral("本机这些记录不属于当前账号，不能上传"), false};
  if (store->dayBuckets().empty())
    co_return ResendResult{QStringLiteral("本机没有记录可上传"), false};
  co_await store->forgetAllUploaded();
  if (!self || !store) co_return gone;
  _book.lastUploadError = std::nullopt;
  co_await cloudStartup(store);
  if (!self || !store) co_return gone;
  if (!_book.lastUploadError)
    co_return ResendResult{
        QStringLiteral("已重新上传本机 %1 天记录").arg(store->dayBuckets().size()), true};
  co_return ResendResult{QStringLiteral("上传被拒：") + *_book.lastUploadError, false};
}

QCoro::Task<std::optional<ReconcileReport>> CloudSync::reconcile(StoreGuard store) {
  if (!store) co_return std::nullopt;
  const AppConfig& c = store->config;
  if (!cloudActive(c) || !dataBelongsTo(c.dataOwnerId, c.cloudId)) co_return std::nullopt;
  const CloudSession::Call login = store->session().call();
  const CloudResult r = co_await CloudApi::syncDates(login.token);
  if (!r.ok() || !store || !store->session().isCurrent(login)) co_return std::nullopt;
  std::vector<std::string> cloudDates;
  for (const Json& e : r.objects("days"))
    if (cloudjson::isText(e, "date")) cloudDates.push_back(cloudjson::text(e, "date"));
  co_return reconcileDays(cloudDates, localDates(*store));
}

// ---- the login ----

QCoro::Task<void> CloudSync::restoreSession(StoreGuard store) {
  const Guarded<CloudSync> self = _self();
  if (!store) co_return;
  const CloudSession::Call login = store->session().call();
  const CloudResult r = co_await CloudApi::me(login.token);
  if (!self || !store || !store->session().isCurrent(login)) co_return;
  if (!_mounted() || !r.ok()) co_return;
  bool changed = false;
  const auto take = [&](const char* key, std::string AppConfig::*field, std::size_t limit) {
    if (!cloudjson::isText(r.data(), key)) return;
    changed = store->setConfig(field, boundedText(r.text(key), limit)) || changed;
  };
  take("nickname", &AppConfig::nickname, accountfield::kNickname);
  take("bio", &AppConfig::bio, accountfield::kBio);
  take("intro", &AppConfig::intro, accountfield::kIntro);
  take("email", &AppConfig::cloudEmail, accountfield::kEmail);
  if (changed) {
    co_await store->save();
    if (!self || !store) co_return;
  }
  _rebuild();
  detach(cloudStartup(store));
}

QCoro::Task<void> CloudSync::promptRelogin(StoreGuard store) {
  const Guarded<CloudSync> self = _self();
  if (!store || _book.reloginOpen || !_mounted() || !_visible() || !hooks.showAuthDialog ||
      !_canShowDialogs())
    co_return;
  _book.reloginOpen = true;
  bool signedIn = false;
  try {
    signedIn = co_await hooks.showAuthDialog(true);
  } catch (...) {
    if (self) _book.reloginOpen = false;
    throw;
  }
  if (!self) co_return;
  if (!_mounted() || !store) {
    _book.reloginOpen = false;
    co_return;
  }
  if (signedIn) {
    // This start-up is the login's own: the next settling starts none for it.
    _book.loginAdopted = false;
    _book.knownCloudEnabled = store->config.cloudEnabled;
    _rebuild();
    detach(cloudStartup(store));
  } else if (hooks.snackBar) {
    hooks.snackBar(QStringLiteral("已退出登录。想恢复云同步，点左下角头像重新登录。"), 5000);
  }
  _book.reloginOpen = false;
}

QCoro::Task<void> CloudSync::authExpired(StoreGuard store) {
  const Guarded<CloudSync> self = _self();
  co_await signOutExpired(store);
  if (!self || !store || !_mounted()) co_return;
  _rebuild();
  co_await promptRelogin(store);
}

void CloudSync::followSession(OdrixStore& store) {
  QObject::connect(&store.session(), &CloudSession::mirrorCleared, &store.session(),
                   [self = _self()] {
                     if (self && self->_book.cloudMirror) self->_book.cloudMirror->clear();
                   });
  QObject::connect(&store.session(), &CloudSession::authExpired, &store.session(),
                   [self = _self(), s = store.guard()] {
                     if (!self || !s || self->_expiring) return;
                     self->_expiring = true;
                     detach([](Guarded<CloudSync> self, StoreGuard s) -> QCoro::Task<void> {
                       try {
                         co_await self->authExpired(s);
                       } catch (...) {
                         if (self) self->_expiring = false;
                         throw;
                       }
                       if (self) self->_expiring = false;
                     }(self, s));
                   });
}

QCoro::Task<void> CloudSync::clearCloudMirror(StoreGuard store) {
  if (_book.cloudMirror) _book.cloudMirror->clear();
  if (store) co_await store->clearCloudMirror();
}

QCoro::Task<void> signOutExpired(StoreGuard store) {
  if (!store) co_return;
  store->session().end(CloudSession::Ending::expired);
  co_await store->save();
}

QCoro::Task<bool> syncAccountFromCloud(StoreGuard store, std::function<bool()> stillWanted) {
  if (!store || !cloudActive(store->config)) co_return false;
  // An answer for a login that has ended meanwhile (a sign-out, another account signed in)
  // must not land in the fields of whoever is signed in now. The caller is asked first: one
  // that has gone may have taken the store with it.
  const CloudSession::Call login = store->session().call();
  const std::string& token = login.token;
  auto current = [&] {
    return (!stillWanted || stillWanted()) && store && store->session().isCurrent(login);
  };
  // A profile edit the service refused is sent again first; while it still fails, the
  // account's answer must not put the old texts back over the user's.
  bool keepEdit = false;
  if (store->session().profileEditUnsent(token)) {
    const AppConfig& c = store->config;
    const CloudResult sent = co_await CloudApi::updateProfile(token, c.bio, c.intro, c.nickname,
                                                              c.statusMode, c.statusText);
    if (!current()) co_return false;
    keepEdit = !sent.ok();
    if (sent.ok()) store->session().noteProfileEditUnsent(token, false);
  }
  const CloudResult me = co_await CloudApi::me(token);
  if (!me.ok() || !current()) co_return false;

  bool changed = store->session().applyAccountAnswer(me, keepEdit);

  const CloudResult persona = co_await CloudApi::personaSync(token);
  if (persona.ok() && current()) {
    if (store->session().wearFrame(boundedText(persona.text("wear", ""), accountfield::kShortId)))
      changed = true;
  }
  co_return changed;
}
