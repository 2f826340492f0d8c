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
  // Day d (1 …) of the shown month.
  bool dayEnabled(int d) const;
  QRect dayRect(int d) const;  // in the grid's coordinates
  QWidget* grid() const { return grid_; }
  QAbstractButton* previousButton() const { return prev_; }
  QAbstractButton* nextButton() const { return next_; }
  AppButton* cancelButton() const { return cancel_; }
  AppButton* confirmButton() const { return confirm_; }
  // The frame to show it in, with the two buttons wired to it.
  SafeAlertDialog* frame();

  void tapDay(int d);
  void showMonth(int year, int month);

 private:
  friend class PickerGrid;
  void rebuild();

  QDateTime initial_, first_, last_;
  QDate today_;
  int _viewYear;
  int _viewMonth;
  QDateTime _selected;
  QAbstractButton* prev_;
  QAbstractButton* next_;
  RoleLabel* year_;
  RoleLabel* month_;
  QWidget* grid_;
  RoleLabel* summary_;
  AppButton* cancel_;
  AppButton* confirm_;
  SafeAlertDialog* frame_ = nullptr;
};

