// The measuring pad of the calibration page: pressed with the primary button it starts a
// run (when the page has an engine and no run is on); released it ends the run, however
// the run was started. Its look fades over 160 ms between idle and running. Its accessible
// name says whether a run is on, so a screen reader hears a run start and end.
#pragma once

#include <QWidget>
#include <functional>

class QVariantAnimation;
class RoleLabel;
class IconView;

class MeasurePad : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 132;
  static constexpr int kFadeMs = 160;

  MeasurePad(std::function<void()> onStart, std::function<void()> onStop,
             QWidget* parent = nullptr);

  // Redraws from the page's state; the look fades when measuring changes.
  void setState(bool measuring, double liveCounts, bool engineReady);

  // The keyboard's focus ring, while the page's keys (Space) come here by Tab.
  void setFocusRing(bool shown);
  bool focusRing() const { return _ring; }

  bool measuring() const { return _measuring; }
  bool engineReady() const { return _engineReady; }
  // 0 idle look … 1 running look.
  double runAmount() const;
  QVariantAnimation* fade() const { return _fade; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  std::function<void()> _onStart, _onStop;
  bool _measuring = false;
  bool _engineReady = false;
  bool _ring = false;
  double _liveCounts = 0;
  QVariantAnimation* _fade;
  IconView* _icon;
  RoleLabel* _title;
  RoleLabel* _count;
  RoleLabel* _unit;
  RoleLabel* _hint;
  QWidget* _idleRow;
  QWidget* _countRow;
};
