// The journey page: the total distance of all time laid along the milestones, the route
// card with the current stretch and a strip of every milestone, the heat calendar of the
// last year, and the dialog for the user's own destinations.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "ui/pages/journey_route.h"

class OdrixStore;
class OdrixEngine;
class AppCard;
class AnimatedNumber;
class ElidedLabel;
class QLabel;
class QPushButton;
class QVariantAnimation;
class JourneyCalendarGrid;
class WheelDragScroll;
class SegProgress;
class JourneyStrip;

class JourneyPage : public QWidget {
  Q_OBJECT
 public:
  JourneyPage(OdrixStore* store, OdrixEngine* engine, QWidget* parent = nullptr);
  ~JourneyPage() override;
  void refresh();
  // Paints a page once into an image of `size` and lets it go, so that the glyphs of its
  // texts and its icons are ready before the first visit's click.
  static void paintAhead(OdrixStore* store, QSize size, qreal devicePixelRatio);

  // The figure glides to its value: tests end its animation to read what it settles on.
  AnimatedNumber* percent() const { return _percent; }
  // The milestones are painted, not widgets: their states are read here.
  JourneyStrip* strip() const { return _strip; }

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void _scrollToCurrent();
  QCoro::Task<void> _addCustomLeg();
  AppCard* _buildRouteCard(QWidget* column);
  AppCard* _buildCalendarCard(QWidget* column);

  OdrixStore* _store;
  OdrixEngine* _engine;
  std::vector<Leg> _legs;
  LegPosition _pos;
  QVariantAnimation* _pulse;
  ElidedLabel* _summary;
  QPushButton* _addChip;
  ElidedLabel* _heading;
  ElidedLabel* _target;
  ElidedLabel* _stretch;
  AnimatedNumber* _percent;
  SegProgress* _seg;
  ElidedLabel* _progress;
  JourneyStrip* _strip;
  WheelDragScroll* _routeScroll;
  ElidedLabel* _best;
  ElidedLabel* _count;
  QWidget* _bestIcon;
  QWidget* _legendBest;
  JourneyCalendarGrid* _grid;
  WheelDragScroll* _calendarScroll;
  bool _scrolledOnce = false;
};

// The bar of the current stretch: a rounded track, the covered part and a glowing dot.
class SegProgress : public QWidget {
  Q_OBJECT
 public:
  explicit SegProgress(QWidget* parent = nullptr);
  void setValue(double v);
  double value() const { return _value; }
  QSize sizeHint() const override { return {200, 10}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double _value = 0;
};

// Every milestone in a row: a link bar (56) before each node (76) after the first; the
// current node's ring breathes with the page's pulse.
class JourneyStrip : public QWidget {
  Q_OBJECT
 public:
  JourneyStrip(QVariantAnimation* pulse, QWidget* parent = nullptr);
  void setData(const std::vector<Leg>& legs, LegPosition pos);
  enum class NodeState { passed, current, aheadCustom, ahead };
  NodeState stateOf(int i) const;
  double linkFill(int i) const;  // of the link before node i
  QRect nodeRect(int i) const;
  // What a pulse frame repaints: the glow around node i's circle.
  QRect glowRect(int i) const;
  // The link bar before node i, antialiased edge included: all a new fraction changes.
  QRect linkRect(int i) const;
  int count() const { return int(_legs.size()); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  static constexpr int kNode = 76, kLink = 56, kMargin = 8, kHeight = 88;
  // The node's circle, and how far its glow reaches out of it (six rings 1.5 apart).
  static constexpr double kCircle = 30, kTop = 8, kGlow = 9;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<Leg> _legs;
  LegPosition _pos;
  QVariantAnimation* _pulse;
};
