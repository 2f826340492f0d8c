// The "输入统计" page: wheel scrolling and key presses over a chosen range, the most
// pressed keys and, for today, the distance by hour. Key presses are counted only while
// the user has switched key statistics on; the page offers that one switch.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/pages/history_range.h"
#include "ui/widgets/page_scaffold.h"
#include "ui/widgets/segmented_selector.h"

class StatCard;
class HourHeatBar;
class AppButton;

using KeyTotal = std::pair<std::string, int64_t>;

// The ten rows of the most pressed keys, painted in one widget.
class KeyRanking : public QWidget {
 public:
  explicit KeyRanking(QWidget* parent = nullptr);
  void setRows(std::vector<KeyTotal> rows);
  const std::vector<KeyTotal>& rows() const { return _rows; }
  // Whether row i is drawn as a top entry (accent label, full bar).
  bool isTop(int i) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<KeyTotal> _rows;
};

class InputStatsPage : public QWidget {
 public:
  explicit InputStatsPage(OdrixStore* store, QWidget* parent = nullptr);
  void refresh();

  // The key totals of the days, by count from largest to smallest.
  static std::vector<KeyTotal> topKeys(const std::vector<OdrixStore::DayRef>& days);

  HistoryRange range() const { return _range; }
  SegmentedSelector<HistoryRange>* selector() const { return _selector; }
  StatCard* scrollTile() const { return _scroll; }
  StatCard* keysTile() const { return _keysTile; }
  AppCard* hoursCard() const { return _hoursCard; }
  HourHeatBar* heatBar() const { return _heat; }
  QWidget* offCard() const { return _off; }
  AppButton* enableButton() const { return _enable; }
  AppCard* rankingCard() const { return _rankingCard; }
  QString rankingPhrase() const { return _rankingPhrase->text(); }
  KeyRanking* ranking() const { return _ranking; }
  EmptyStateCard* noDataCard() const { return _noData; }

 private:
  void enableKeyStats();

  OdrixStore* _store;
  HistoryRange _range = HistoryRange::month;
  SegmentedSelector<HistoryRange>* _selector;
  StatCard* _scroll;
  StatCard* _keysTile;
  AppCard* _hoursCard;
  HourHeatBar* _heat;
  AppCard* _off;
  AppButton* _enable;
  AppCard* _rankingCard;
  RoleLabel* _rankingPhrase;
  KeyRanking* _ranking;
  EmptyStateCard* _noData;
};
