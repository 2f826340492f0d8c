/*
 * Carries a measuring run from start to sample. A start opens the engine's window and a timer that
 * polls it for the live count; a stop closes the window, takes the sum for the chosen axis and
 * adds a sample or leaves a message, while a cancel closes it and adds nothing. The _measuring
 * flag tells these paths whether a window is open, and changed() follows once the new state is in
 * place.
 */
#include "ui/calibration/calibration_state.h"

#include <QRegularExpression>

#include "engine/odrix_ffi.h"

CalibrationState::CalibrationState(OdrixEngine* engine, QObject* parent)
    : QObject(parent), _engine(engine) {}

CalibrationState::~CalibrationState() {
  _stopPeeking();
  if (_measuring && _engine) _engine->measureStop();
}

double CalibrationState::parseDistance(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
  if (!number.match(text).hasMatch()) return 0;
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok ? v : 0;
}

double CalibrationState::_distanceCm() const {
  return parseDistance(distanceText ? distanceText() : QString());
}

double CalibrationState::_countsOf(const Counters& c) const {
  return _axis == QLatin1String("X") ? c.sumAbsDx : c.sumAbsDy;
}

// Deletes the timer at once, so no tick can follow; without a timer it does nothing.
void CalibrationState::_stopPeeking() {
  if (_peekTimer) {
    _peekTimer->stop();
    delete _peekTimer;
  }
  _peekTimer = nullptr;
}

void CalibrationState::_start() {
  if (!_engine) return;
  if (!(_distanceCm() > 0)) {
    _message = QStringLiteral("请先填写你量好的实际距离");
    emit changed();
    return;
  }
  // Space and Escape must reach the page even when the user just typed the distance.
  if (focusKeys) focusKeys();
  // The window opens only after the distance check, so a refused start leaves nothing to close.
  _engine->measureStart();
  _measuring = true;
  _liveCounts = 0;
  _message.clear();
  emit changed();
  _stopPeeking();
  _peekTimer = new QTimer(this);
  _peekTimer->setInterval(kPeekIntervalMs);
  connect(_peekTimer, &QTimer::timeout, this, &CalibrationState::_peek);
  _peekTimer->start();
}

void CalibrationState::_peek() {
  if (!_engine || !_measuring) return;
  _liveCounts = _countsOf(_engine->measurePeek());
  emit changed();
}

void CalibrationState::_stop() {
  if (!_engine || !_measuring) return;
  _stopPeeking();
  const Counters w = _engine->measureStop();
  const double counts = _countsOf(w);
  const double cm = _distanceCm();
  _measuring = false;
  _liveCounts = counts;
  // The count is checked first: a run along the wrong axis says so even with a bad distance.
  if (counts < kMinCounts) {
    _message =
        QStringLiteral("只记录到 %1 个计数，太少了。确认鼠标真的移动了吗？（悬空移动传感器不计数）")
            .arg(QString::number(counts, 'f', 0));
  } else if (!(cm > 0)) {
    _message = QStringLiteral("距离填写不正确，请填一个大于 0 的数");
  } else {
    // Centimetres become inches first: 8000 counts over 10 cm is 8000 / 3.937, about 2032 counts
    // per inch.
    _samples.push_back(CalibrationSample{
        .axis = _axis.toStdString(), .cm = cm, .counts = counts, .cpi = counts / (cm / 2.54)});
    _message.clear();
  }
  emit changed();
}

void CalibrationState::_cancel() {
  if (!_measuring) return;
  _stopPeeking();
  if (_engine) _engine->measureStop();
  _measuring = false;
  _liveCounts = 0;
  _message = QStringLiteral("已取消这次测量");
  emit changed();
}

void CalibrationState::_toggle() {
  if (_measuring)
    _stop();
  else
    _start();
}

void CalibrationState::_removeSample(int index) {
  if (index < 0 || index >= int(_samples.size())) return;
  _samples.erase(_samples.begin() + index);
  emit changed();
}

void CalibrationState::clearSamples() {
  _samples.clear();
  emit changed();
}

void CalibrationState::setAxis(const QString& axis) {
  // _countsOf reads _axis at each peek and at the stop, so a change during a run would switch the
  // sum being measured.
  if (_measuring) return;
  _axis = axis == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("X");
  emit changed();
}

void CalibrationState::setMessage(const QString& message) {
  _message = message;
  emit changed();
}

QString CalibrationState::axisLabel(const std::string& axis) {
  return axis == "X" ? QStringLiteral("左右") : QStringLiteral("前后");
}
