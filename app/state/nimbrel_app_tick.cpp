/*
 * Turns the engine's running totals into per-tick deltas, feeds them to the store and keeps the
 * day's goal, record and upload bookkeeping. _sample drives a tick: fold the counters, obey tray
 * and overlay commands, refresh the overlay, do the bookkeeping, then rebuild. _lastCounters and
 * _lastKeyCounts carry the baseline from one fold to the next, and the fold before quitting shares
 * them, so movement is not counted twice.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "core/date_time.h"
#include "core/format.h"
#include "data/cloud.h"
#include "state/nimbrel_app.h"

// ---- the tick's arithmetic ----

TickDeltas tickDeltas(const Counters& previous, const Counters& current, bool keyStats,
                      const OdrixEngine::KeyCounts& currentKeys,
                      std::map<int, int64_t>& keyBaseline) {
  TickDeltas d;
  // A total that fell gives 0, not a negative delta: 500 then 20 counts nothing, and with 20 as
  // the caller's next baseline a reading of 30 counts 10.
  d.counts = std::max(0.0, current.moveCounts - previous.moveCounts);
  d.cm = std::max(0.0, current.moveCm - previous.moveCm);
  if (!(d.counts >= 0)) d.counts = 0;  // NaN
  if (!(d.cm >= 0)) d.cm = 0;
  const double wheel = current.wheelNotches - previous.wheelNotches;
  d.wheel = wheel == 0 || !std::isfinite(wheel) ? 0.0 : std::abs(wheel);
  d.rawClicks = current.leftClicks - previous.leftClicks;
  d.clicks = d.rawClicks < 1 ? 0 : d.rawClicks;
  if (keyStats) {
    for (const auto& [vk, count] : currentKeys) {
      const auto it = keyBaseline.find(vk);
      // A key without a baseline counts from zero: a first reading of 7 adds 7, and 9 after it
      // adds 2.
      const int64_t before = it == keyBaseline.end() ? 0 : it->second;
      const int64_t delta = count - before;
      if (delta > 0) d.keys.add(keyLabel(vk), delta);
      // Stored even when the delta is not positive, so a count that fell from 9 to 1 adds nothing
      // and a later 3 adds 2.
      keyBaseline[vk] = count;
    }
  }
  return d;
}

// ---- the tick ----

TickDeltas NimbrelAppState::_foldCounters(OdrixStore& store) {
  const Counters snap = _engine->snapshot();
  const bool keyStats = store.config.keyStatsEnabled;
  const OdrixEngine::KeyCounts current = keyStats ? _engine->keyCounts() : OdrixEngine::KeyCounts{};
  TickDeltas d = tickDeltas(_lastCounters, snap, keyStats, current, _lastKeyCounts);
  _lastCounters = snap;

  IngestExtras extras;
  extras.wheel = d.wheel;
  extras.clicks = d.clicks;
  extras.keys = d.keys;
  store.ingest(d.cm, d.counts, extras);
  return d;
}

void NimbrelAppState::_foldCountersBeforeQuit() {
  // Movement since the last tick (up to one tick of it) would otherwise never be saved.
  if (_store && _engine && _sampleTimer) _foldCounters(*_store);  // once collecting began
}

void NimbrelAppState::_sample() {
  if (!_store || _quitting) return;
  OdrixStore& store = *_store;
  // Without an engine there is nothing to fold, but day changes and the upload tick must still be
  // handled.
  if (!_engine) {
    _tickBookkeeping(store, false);
    return;
  }
  const TickDeltas d = _foldCounters(store);

  // Commands come before the overlay check below, so it sees an overlay that was just closed.
  _pollTrayCommands();
  _pollOverlayCommands();
  if (_engine->overlayIsEnabled()) {
    _engine->overlayUpdate(_effectiveDark(), store.todayView()->cm, store.config.goalCm);
  }
  const bool changed = d.changed();
  _tickBookkeeping(store, changed);
  // Rebuilt after the bookkeeping, so a goal crossed by this tick's movement shows at once.
  if (_mounted && _visible && changed) rebuild();
}

void NimbrelAppState::_pollTrayCommands() {
  if (!_engine) return;
  switch (_engine->trayTakeCommand()) {
    case 1:
      if (_hooks.showWindow) _hooks.showWindow();
      _engine->windowShow();
      _visible = true;
      rebuild();
      break;
    case 2:
      _detach(_quitFromTray(), QStringLiteral("[退出]"));
      break;
    case 3:
      // Only the setting flips here; the engine follows when the store announces the key to
      // _onConfigKeyChanged.
      if (_store) _store->setConfig(&AppConfig::overlayEnabled, !_store->config.overlayEnabled);
      break;
    default:
      break;
  }
}

void NimbrelAppState::_pollOverlayCommands() {
  if (!_engine || !_store) return;
  if (_engine->overlayTakeCommand() != 1) return;
  // Turned off directly, because applying the changed key may be put off to the end of the turn.
  _engine->setOverlayEnabled(false);
  _store->setConfig(&AppConfig::overlayEnabled, false);
}

void NimbrelAppState::_tickBookkeeping(OdrixStore& store, bool changed) {
  const double todayCm = store.todayView()->cm;
  const std::string today = dateKey(now());
  if (store.config.goalCm > 0) {
    const double f = todayCm / store.config.goalCm;
    // Counts the crossing, at most once per date. With a goal of 1000 cm, going from 990 to 1010
    // moves the fraction from 0.99 to 1.01 and counts; raising the goal to 2000 and crossing that
    // the same day does not.
    if (_goalFraction < 1 && f >= 1 && _goalReachedDate != today) {
      _goalReachedDate = today;
      ++_goalHitCount;
    }
    _goalFraction = f;
  }
  // An unset _dayKey also differs from today, so this is not limited to midnight.
  if (_dayKey != today) {
    if (cloudActive(store.config)) {
      _detach(_callUploadDay(store, now() - std::chrono::seconds(86400)), QStringLiteral("[云端]"));
    }
    _dayKey = today;
    // Read once per day change and then held, so the mark to beat stays fixed while today's
    // distance grows. 0 stands for no record and disables the check below.
    const auto best = store.recordToBeat();
    _recordToBeatCm = best ? best->cm : 0;
  }
  if (_recordToBeatCm > 0 && _recordBeatenDate != today && todayCm > _recordToBeatCm) {
    // Marked even when the window is hidden, so a record beaten unseen is not announced later that
    // day.
    _recordBeatenDate = today;
    if (_visible && _mounted) _showRecordSnack(todayCm);
  }
  if (_hooks.maybeUploadTick)
    _hooks.maybeUploadTick(store, changed);
  else
    _maybeUploadTick(store, changed);
}

void NimbrelAppState::_showRecordSnack(double cm) {
  const QString text = QStringLiteral("新纪录！今天已走 ") +
                       QString::fromStdString(formatDistance(cm)) +
                       QStringLiteral("，超越了你的历史最佳");
  emit recordSnackRequested(text);
}
