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
  const std::vector<KeyTotal>& rows() const { return rows_; }
  // Whether row i is drawn as a top entry (accent label, full bar).
  bool isTop(int i) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<KeyTotal> rows_;
};

class InputStatsPage : public QWidget {
 public:
  explicit InputStatsPage(OdrixStore* store, QWidget* parent = nullptr);
  void refresh();

  // The key totals of the days, by count from largest to smallest.
  static std::vector<KeyTotal> topKeys(const std::vector<OdrixStore::DayRef>& days);

  HistoryRange range() const { return _range; }
  SegmentedSelector<HistoryRange>* selector() const { return selector_; }
  StatCard* scrollTile() const { return scroll_; }
  StatCard* keysTile() const { return keysTile_; }
  AppCard* hoursCard() const { return hoursCard_; }
  HourHeatBar* heatBar() const { return heat_; }
  QWidget* offCard() const { return off_; }
  AppButton* enableButton() const { return enable_; }
  AppCard* rankingCard() const { return rankingCard_; }
  QString rankingPhrase() const { return rankingPhrase_->text(); }
  KeyRanking* ranking() const { return ranking_; }
  EmptyStateCard* noDataCard() const { return noData_; }

 private:
  void enableKeyStats();

  OdrixStore* store_;
  HistoryRange _range = HistoryRange::month;
  SegmentedSelector<HistoryRange>* selector_;
  StatCard* scroll_;
  StatCard* keysTile_;
  AppCard* hoursCard_;
  HourHeatBar* heat_;
  AppCard* off_;
  AppButton* enable_;
  AppCard* rankingCard_;
  RoleLabel* rankingPhrase_;
  KeyRanking* ranking_;
  EmptyStateCard* noData_;
};
