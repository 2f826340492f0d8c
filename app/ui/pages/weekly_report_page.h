// The "本周小结" page: the weekly report of the last seven days. With the cloud active it
// asks the service (which can count the user's other devices); otherwise, or when that
// fails, it computes the report from the local records.
#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "data/store.h"
#include "ui/widgets/page_scaffold.h"

class IconView;
class QStackedLayout;

// Whether a service answer has the weekly report's shape: an object with "totalCm" and
// "activeDays" whose present members
// have the kinds the page reads ("activeDays" and "streakDays" integers, "bestDay" and
// "lowDay" objects with a numeric "cm", …).
bool isWeeklyReportShape(const nlohmann::ordered_json& report);

class WeeklyReportPage : public QWidget {
 public:
  WeeklyReportPage(OdrixStore* store, bool embedded, QWidget* parent = nullptr);
  ~WeeklyReportPage() override;
  // Shows the report again in the current colours; the report itself is loaded once.
  void refresh();

  // The label of a report date: "5 月 6 日 · 周一", or the text itself when it is no date.
  static QString dayLabel(const QString& date);

  // Whether the report is still being fetched: all that shows then is a spinner, without a
  // text or an accessible name, and tests and the screenshots wait on this.
  bool loading() const { return _loading; }

 private:
  struct Row {
    QWidget* widget;
    RoleLabel* value;
  };
  QWidget* _buildReportView(QWidget* host);
  AppCard* _buildTotalCard();
  AppCard* _figureCard(const QString& title);
  Row _addFigureRow(AppCard* card, const QString& icon, const QString& label);
  AppCard* _buildPatternCard();
  AppCard* _buildSourceCard();
  QWidget* _buildNotEnough(QWidget* host);
  QCoro::Task<void> _load();
  void showReport();

  OdrixStore* store_;
  bool embedded_;
  bool _loading = true;
  std::shared_ptr<nlohmann::ordered_json> _report;
  bool _isLocal = false;
  std::optional<QString> _notice;
  std::optional<QString> _formatNote;

  QStackedLayout* stack_;
  QWidget* spinner_;
  QWidget* reportView_;
  QWidget* notEnough_;
  RoleLabel* total_;
  QWidget* deltaRow_;
  IconView* deltaIcon_;
  RoleLabel* deltaText_;
  Row bestDay_, bestSlot_, streak_, lowDay_, pc_, phone_;
  RoleLabel* noSource_;
  AppCard* localCard_;
  AppCard* noticeCard_;
  RoleLabel* noticeText_;
  AppCard* formatCard_;
  RoleLabel* formatText_;
};
