// The dialog for the user's own journey destinations: add one by a typed distance or by
// the straight-line distance between two places (asked once for consent before the first
// search), and remove existing ones; each change is saved at once.
#pragma once

#include <QString>
#include <QWidget>
#include <QCoroTask>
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
  void setFrame(SafeAlertDialog* frame) { frame_ = frame; }
  const std::optional<CustomLeg>& result() const { return result_; }

  void _submit();
  QCoro::Task<void> _search();
  QCoro::Task<bool> _ensureConsent();
  QCoro::Task<void> _remove(std::string id);

  QLineEdit* fromField() const { return from_; }
  QLineEdit* toField() const { return to_; }
  QLineEdit* kmField() const { return km_; }
  QLineEdit* nameField() const { return name_; }
  QPushButton* searchButton() const { return searchButton_; }
  QString errorText() const;
  QString infoText() const;
  bool searching() const { return searching_; }
  // 400 wide; the frame's own limit may take some of it.
  QSize sizeHint() const override { return {400, QWidget::sizeHint().height()}; }
  QStringList listedNames() const;
  QList<QPushButton*> removeButtons() const;

 private:
  QWidget* _buildNote();
  QHBoxLayout* _buildSearchRow();
  QWidget* _buildList();
  void rebuildList();
  void setError(const std::optional<QString>& text);
  void setInfo(const std::optional<QString>& text);
  void setSearching(bool on);
  QWidget* field(QLineEdit*& edit, const QString& label, const QString& hint, bool number);

  OdrixStore* store_;
  SafeAlertDialog* frame_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QLineEdit* km_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPushButton* searchButton_;
  QLabel* info_;
  QLabel* error_;
  QWidget* listBox_;
  ElidedLabel* listTitle_;
  QVBoxLayout* listLayout_;
  QWidget* listContent_;
  bool searching_ = false;
  class QVariantAnimation* spin_ = nullptr;  // turns the button's sign while searching
  bool nameEdited_ = false;
  std::optional<CustomLeg> result_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Shows the dialog over context's window; the new destination, or none when it was closed
// without one.
QCoro::Task<std::optional<CustomLeg>> showCustomLegDialog(QWidget* context, OdrixStore* store);

// The place-search consent texts.
QString geocodeConsentText();
