// The history page's date picker: a month calendar in a dialog frame, the days outside the
// pickable run greyed out.
#pragma once

#include <QAbstractButton>
#include <QDate>
#include <QDateTime>
#include <QWidget>
#include <optional>

class AppButton;
class RoleLabel;
class SafeAlertDialog;

// The one-letter weekday of an ISO weekday number (1 = Monday … 7 = Sunday): "一" … "日".
QString weekdayLetter(int iso);

// A month calendar in a dialog frame; closes with the chosen QDateTime or with nothing.
class DatePickerDialog : public QWidget {
  Q_OBJECT
 public:
  // today: the calendar date outlined as today (default: the local date of now).
  DatePickerDialog(QDateTime initial, QDateTime first, QDateTime last,
                   std::optional<QDate> today = std::nullopt, QWidget* parent = nullptr);

  int viewYear() const { return _viewYear; }
  int viewMonth() const { return _viewMonth; }
  QDateTime selected() const { return _selected; }
  QString monthTitle() const;
  QString summaryText() const;
  // A day as the summary and the tree name it: "2024 年 5 月 2 日 · 周四".
  static QString dayName(QDate d);
  // Day d (1 …) of the shown month.
  bool dayEnabled(int d) const;
  QRect dayRect(int d) const;  // in the grid's coordinates
  QWidget* grid() const { return _grid; }
  QAbstractButton* previousButton() const { return _prev; }
  QAbstractButton* nextButton() const { return _next; }
  AppButton* cancelButton() const { return _cancel; }
  AppButton* confirmButton() const { return _confirm; }
  // The frame to show it in, with the two buttons wired to it.
  SafeAlertDialog* frame();

  void tapDay(int d);
  void showMonth(int year, int month);

 private:
  friend class PickerGrid;
  void rebuild();

  QDateTime _initial, _first, _last;
  QDate _today;
  int _viewYear;
  int _viewMonth;
  QDateTime _selected;
  QAbstractButton* _prev;
  QAbstractButton* _next;
  RoleLabel* _year;
  RoleLabel* _month;
  QWidget* _grid;
  RoleLabel* _summary;
  AppButton* _cancel;
  AppButton* _confirm;
  SafeAlertDialog* _frame = nullptr;
};
