// The overview page: today's distance against the goal with its celebration, four tiles,
// the last days' chart, today's hours and the recording status. Rebuilt at each tick that
// saw input; updates its widgets in place so figures glide from what is shown.
#pragma once

#include <QWidget>
#include <functional>

// Declarations are enough here, as the page holds these types by pointer or reference; the source
// file includes the full definitions.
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
  // The callback may be empty. The count given here is the starting point, so it opens no banner
  // by itself.
  OverviewPage(OdrixStore* store, OdrixEngine* engine, std::function<void(int)> onRangeDaysChanged,
               int goalHitCount, QWidget* parent = nullptr);
  // Defined in the source file, where Glide is a complete type; the unique_ptrs in _glides need
  // that to delete their objects.
  ~OverviewPage() override;
  void refresh();
  // New arguments from the shell: a higher count than before celebrates.
  void setGoalHitCount(int count);

  bool bannerVisible() const { return _bannerVisible; }
  // Empty while the banner is closed, although its label keeps the text.
  QString bannerText() const;
  QTimer* bannerTimer() const { return _bannerTimer; }
  ProgressRing* ring() const { return _ring; }
  ConfettiBurst* confetti() const { return _confetti; }
  // The index must be 0 to 3; it is not checked.
  StatCard* tile(int i) const { return _tiles[i]; }
  QString percentText() const;
  QString comparisonText() const;
  QString dateText() const;
  QString recordingText() const;
  bool estimateShown() const;
  int tilesPerRow() const { return _tilesPerRow; }
  bool cardsSideBySide() const { return _sideBySide; }
  DailyBarChart* chart() const { return _chart; }
  SegmentedSelector<int>* rangeSelector() const { return _range; }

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
  // Needs all tiles, both cards, the ring and the confetti to exist.
  void arrange();

  // Neither pointer is deleted by the page. The store is used without a null check and has to
  // outlive the page's refreshes, while the engine may be null.
  OdrixStore* _store;
  OdrixEngine* _engine;
  std::function<void(int)> _onRange;
  // The last count received, against which the next one is compared.
  int _goalHitCount;
  // The state being moved towards: it flips when the animation starts, not when it ends.
  bool _bannerVisible = false;
  QTimer* _bannerTimer;
  QWidget* _banner;
  ElidedLabel* _bannerLabel;
  QVariantAnimation* _bannerAnim;
  QGraphicsOpacityEffect* _bannerFade;
  SegmentedSelector<int>* _range;
  ElidedLabel* _date;
  QWidget* _tileBox;
  QGridLayout* _tileGrid;
  StatCard* _tiles[4];
  // Runs parallel to _glideFormat: the same slot in both belongs to the same tile.
  std::vector<std::unique_ptr<Glide>> _glides;
  std::vector<std::function<QString(double)>> _glideFormat;
  QWidget* _cardBox;
  QGridLayout* _cardGrid;
  QWidget* _goalCard;
  QWidget* _chartCard;
  ProgressRing* _ring;
  ConfettiBurst* _confetti;
  ElidedLabel* _percent;
  QWidget* _comparisonRow;
  IconView* _comparisonIcon;
  ElidedLabel* _comparison;
  ElidedLabel* _chartSub;
  ElidedLabel* _chartTotal;
  DailyBarChart* _chart;
  HourHeatBar* _hours;
  IconView* _dot;
  ElidedLabel* _recording;
  QWidget* _estimate;
  // Neither this 0 nor the -1 below is a result arrange can compute, so its first call lays out
  // both grids. After that _sideBySide is 1 for side by side and 0 for stacked.
  int _tilesPerRow = 0;
  int _sideBySide = -1;
};
