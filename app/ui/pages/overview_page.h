// The overview page: today's distance against the goal with its celebration, four tiles,
// the last days' chart, today's hours and the recording status. Rebuilt at each tick that
// saw input; updates its widgets in place so figures glide from what is shown.
#pragma once

#include <QWidget>
#include <functional>

class OdrixStore;
class OdrixEngine;
class StatCard;
class ProgressRing;
class ConfettiBurst;
class DailyBarChart;
class HourHeatBar;
class ElidedLabel;
class IconView;
class QTimer;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
struct DayRecord;
class QVariantAnimation;
class QGraphicsOpacityEffect;
template <typename T>
class SegmentedSelector;
class Glide;

class OverviewPage : public QWidget {
  Q_OBJECT
 public:
  OverviewPage(OdrixStore* store, OdrixEngine* engine, std::function<void(int)> onRangeDaysChanged,
               int goalHitCount, QWidget* parent = nullptr);
  ~OverviewPage() override;
  void refresh();
  // New arguments from the shell: a higher count than before celebrates.
  void setGoalHitCount(int count);

  bool bannerVisible() const { return bannerVisible_; }
  QString bannerText() const;
  QTimer* bannerTimer() const { return bannerTimer_; }
  ProgressRing* ring() const { return ring_; }
  ConfettiBurst* confetti() const { return confetti_; }
  StatCard* tile(int i) const { return tiles_[i]; }
  QString percentText() const;
  QString comparisonText() const;
  QString dateText() const;
  QString recordingText() const;
  bool estimateShown() const;
  int tilesPerRow() const { return tilesPerRow_; }
  bool cardsSideBySide() const { return sideBySide_; }
  DailyBarChart* chart() const { return chart_; }
  SegmentedSelector<int>* rangeSelector() const { return range_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* _buildBanner(QWidget* column);
  void _buildHeader(QVBoxLayout* column);
  QWidget* _buildTiles(QWidget* column);
  QWidget* _buildGoalCard(QWidget* box);
  QWidget* _buildChartCard(QWidget* box);
  QWidget* _buildHoursCard(QWidget* column);
  QHBoxLayout* _buildStatusLine(QWidget* column);
  void _refreshTiles(const DayRecord& today);
  void _refreshGoalCard(double cm, double goal);
  void _refreshChartCard(int days);
  void _refreshStatusLine();
  void _showBanner();
  void setBanner(bool visible);
  void arrange();

  OdrixStore* store_;
  OdrixEngine* engine_;
  std::function<void(int)> onRange_;
  int goalHitCount_;
  bool bannerVisible_ = false;
  QTimer* bannerTimer_;
  QWidget* banner_;
  ElidedLabel* bannerLabel_;
  QVariantAnimation* bannerAnim_;
  QGraphicsOpacityEffect* bannerFade_;
  SegmentedSelector<int>* range_;
  ElidedLabel* date_;
  QWidget* tileBox_;
  QGridLayout* tileGrid_;
  StatCard* tiles_[4];
  std::vector<std::unique_ptr<Glide>> glides_;
  std::vector<std::function<QString(double)>> glideFormat_;
  QWidget* cardBox_;
  QGridLayout* cardGrid_;
  QWidget* goalCard_;
  QWidget* chartCard_;
  ProgressRing* ring_;
  ConfettiBurst* confetti_;
  ElidedLabel* percent_;
  QWidget* comparisonRow_;
  IconView* comparisonIcon_;
  ElidedLabel* comparison_;
  ElidedLabel* chartSub_;
  ElidedLabel* chartTotal_;
  DailyBarChart* chart_;
  HourHeatBar* hours_;
  IconView* dot_;
  ElidedLabel* recording_;
  QWidget* estimate_;
  int tilesPerRow_ = 0;
  int sideBySide_ = -1;
};
