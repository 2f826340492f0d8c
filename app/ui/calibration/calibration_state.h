// The measuring runs of the calibration page, apart from how they are drawn: the axis of
// the next run, the run in progress with its live count, the message under the pad and the
// accepted samples. The page owns one, reads it on every refresh and redraws on changed().
// Nothing here writes to storage; samples live until they are saved or the page goes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "data/models.h"

class OdrixEngine;
struct Counters;

class CalibrationState : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPeekIntervalMs = 80;
  static constexpr double kMinCounts = 50;

  // engine may be null (a run without the engine library): then nothing ever starts.
  explicit CalibrationState(OdrixEngine* engine, QObject* parent = nullptr);
  // Ends a run still on, so the engine's measurement window does not stay open.
  ~CalibrationState() override;

  // The distance field's text, read at a start and again at the stop.
  std::function<QString()> distanceText;
  // Gives the keyboard focus to the page's key handler; called when a run starts.
  std::function<void()> focusKeys;

  // A ruler distance typed as a decimal number: digits with at most one point ("10.",
  // ".5"); anything else (empty, a lone point, two points) is 0.
  static double parseDistance(const QString& text);

  // Empties the samples; the message stays.
  void clearSamples();
  // The axis of the next run, "X" or "Y"; ignored while a run is on.
  void setAxis(const QString& axis);

  bool hasEngine() const { return _engine != nullptr; }
  const QString& axis() const { return _axis; }
  bool measuring() const { return _measuring; }
  double liveCounts() const { return _liveCounts; }
  const QString& message() const { return _message; }
  const std::vector<CalibrationSample>& samples() const { return _samples; }
  void setMessage(const QString& message);
  const QTimer* peekTimer() const { return _peekTimer; }

  // "左右" for "X", "前后" otherwise.
  static QString axisLabel(const std::string& axis);

 signals:
  void changed();

 private:
  // The page's pad, keys and sample rows drive the runs; tests drive them through the probe.
  friend class CalibrationPage;
  friend struct CalibrationStateProbe;

  double _distanceCm() const;
  void _start();
  void _stop();
  void _cancel();
  // Stop while a run is on, else start.
  void _toggle();
  void _removeSample(int index);
  // One poll of the running window (the peek timer's tick).
  void _peek();
  double _countsOf(const Counters& c) const;
  void _stopPeeking();

  OdrixEngine* _engine;
  QString _axis = QStringLiteral("X");
  bool _measuring = false;
  double _liveCounts = 0;
  QString _message;
  std::vector<CalibrationSample> _samples;
  QPointer<QTimer> _peekTimer;
};
