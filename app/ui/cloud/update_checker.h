// The once-per-run check for a newer version, and the dialog that offers it.
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "core/app_version.h"
#include "ui/widgets/safe_alert_dialog.h"

class QPushButton;
class QLabel;

// Whether a dotted version is newer than this program's: piece by piece from the left, a
// missing or unreadable piece counting as 0.
bool isNewerVersion(const QString& remote);

// Where the download button may lead: an https address on the service's own host, or a path
// with a single leading "/" under the service address. None for anything else, and then
// the dialog shows no download button.
std::optional<QUrl> updateDownloadAddress(const QString& url);

// The release notes as the dialog shows them: long notes are cut, so that laying them out
// stays quick whatever the service sends.
inline constexpr qsizetype kMaxShownNotes = 4000;
QString shownUpdateNotes(const QString& notes);

// Asks the service for the newest version and, when it is newer, shows the dialog over
// `context` until it is closed. Any failure ends it quietly.
QCoro::Task<void> checkForUpdate(QPointer<QWidget> context);

// The offer of a newer version, in the shared dialog frame. With `force` nothing in it
// closes it, unless its download address was refused; it stays open after the download
// button.
class UpdateDialog : public SafeAlertDialog {
  Q_OBJECT
 public:
  UpdateDialog(QString version, QString url, QString notes, bool force, QWidget* parent = nullptr);

  const QString version;
  const QString url;
  const QString notes;
  const bool force;

  // The download button, or null when the address was refused.
  QPushButton* downloadButton() const { return _download; }
  QPushButton* laterButton() const { return _later; }

 private:
  struct Parts;
  UpdateDialog(Parts parts, QString version, QString url, QString notes, bool force,
               QWidget* parent);
  void _downloadNow();

  QPushButton* _download = nullptr;
  QPushButton* _later = nullptr;
};
