// The dialog for the user's own journey destinations: add one by a typed distance or by
// the straight-line distance between two places (asked once for consent before the first
// search), and remove existing ones; each change is saved at once.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

#include "data/models.h"

class OdrixStore;
class QHBoxLayout;
class QLineEdit;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ElidedLabel;
class SafeAlertDialog;

// The distance field's text as km: C-locale decimal (an exponent allowed), finite and above
// 0; none otherwise.
std::optional<double> parseLegKm(const QString& text);

class CustomLegDialog : public QWidget {
  Q_OBJECT
 public:
  explicit CustomLegDialog(OdrixStore* store, QWidget* parent = nullptr);
  ~CustomLegDialog() override;
  // The frame around it closes with true when a destination is ready in result().
  void setFrame(SafeAlertDialog* frame) { _frame = frame; }
  const std::optional<CustomLeg>& result() const { return _result; }

  QLineEdit* fromField() const { return _from; }
  QLineEdit* toField() const { return _to; }
  QLineEdit* kmField() const { return _km; }
  QLineEdit* nameField() const { return _name; }
  QPushButton* searchButton() const { return _searchButton; }
  QString errorText() const;
  QString infoText() const;
  bool searching() const { return _searching; }
  // 400 wide; the frame's own limit may take some of it.
  QSize sizeHint() const override { return {400, QWidget::sizeHint().height()}; }
  QStringList listedNames() const;
  QList<QPushButton*> removeButtons() const;

 private:
  // The frame's "添加" button, made there, submits the form.
  friend QCoro::Task<std::optional<CustomLeg>> showCustomLegDialog(QWidget* context,
                                                                   OdrixStore* store);

  void _submit();
  QCoro::Task<void> _search();
  QCoro::Task<bool> _ensureConsent();
  QCoro::Task<void> _remove(std::string id);
  QWidget* _buildNote();
  QHBoxLayout* _buildSearchRow();
  QWidget* _buildList();
  void rebuildList();
  void setError(const std::optional<QString>& text);
  void setInfo(const std::optional<QString>& text);
  void setSearching(bool on);
  QWidget* field(QLineEdit*& edit, const QString& label, const QString& hint, bool number);

  OdrixStore* _store;
  SafeAlertDialog* _frame = nullptr;
  QLineEdit* _from = nullptr;
  QLineEdit* _to = nullptr;
  QLineEdit* _km = nullptr;
  QLineEdit* _name = nullptr;
  QPushButton* _searchButton;
  QLabel* _info;
  QLabel* _error;
  QWidget* _listBox;
  ElidedLabel* _listTitle;
  QVBoxLayout* _listLayout;
  QWidget* _listContent;
  bool _searching = false;
  class QVariantAnimation* _spin = nullptr;  // turns the button's sign while searching
  bool _nameEdited = false;
  std::optional<CustomLeg> _result;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Shows the dialog over context's window; the new destination, or none when it was closed
// without one.
QCoro::Task<std::optional<CustomLeg>> showCustomLegDialog(QWidget* context, OdrixStore* store);

// The place-search consent texts.
QString geocodeConsentText();
