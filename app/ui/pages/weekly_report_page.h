// The "本周小结" page: the weekly report of the last seven days. With the cloud active it
// asks the service (which can count the user's other devices); otherwise, or when that
// fails, it computes the report from the local records.
#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>

#include "data/json_fwd.h"
#include "data/store.h"
#include "ui/widgets/page_scaffold.h"

class IconView;
class QStackedLayout;

// Whether a service answer has the weekly report's shape: an object with "totalCm" and
// "activeDays" whose present members
// have the kinds the page reads ("activeDays" and "streakDays" integers, "bestDay" and
// "lowDay" objects with a numeric "cm", …).
bool isWeeklyReportShape(const jsonio::Json& report);

class WeeklyReportPage : public QWidget {
 public:
  WeeklyReportPage(OdrixStore* store, bool embedded, QWidget* parent = nullptr);
  ~WeeklyReportPage() override;
  // Shows the report again in the current colours; the report itself is loaded once.
  void refresh();

  // Paints a page of the local report once into an image of `size` and lets it go: what
  // a first visit pays before its frame (the glyphs of its texts at their sizes, its icons
  // in the current colours) is then paid already. Asks the service nothing.
  static void paintAhead(OdrixStore* store, QSize size, qreal devicePixelRatio);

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
  struct Ahead {};
  WeeklyReportPage(OdrixStore* store, Ahead, QWidget* parent = nullptr);
  void _build();
  jsonio::Json _localReport() const;
  QCoro::Task<void> _load();
  void showReport();

  OdrixStore* _store;
  bool _embedded;
  bool _loading = true;
  std::shared_ptr<jsonio::Json> _report;
  bool _isLocal = false;
  std::optional<QString> _notice;
  std::optional<QString> _formatNote;

  QStackedLayout* _stack;
  QWidget* _spinner;
  QWidget* _reportView;
  QWidget* _notEnough;
  RoleLabel* _total;
  QWidget* _deltaRow;
  IconView* _deltaIcon;
  RoleLabel* _deltaText;
  Row _bestDay, _bestSlot, _streak, _lowDay, _pc, _phone;
  RoleLabel* _noSource;
  AppCard* _localCard;
  AppCard* _noticeCard;
  RoleLabel* _noticeText;
  AppCard* _formatCard;
  RoleLabel* _formatText;
};
