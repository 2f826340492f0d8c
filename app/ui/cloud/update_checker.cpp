/*
 * Asks the service for its newest version, compares it with this program's and offers it in a
 * dialog. checkForUpdate() drives this: a failed request, an unsuitable answer or a version that
 * is not newer ends it before a dialog is made. updateDownloadAddress() decides which addresses
 * may be opened; it is asked once to choose the dialog's buttons and again at the click. The
 * dialog's widgets are built in Parts first, because the base class takes them in its constructor.
 */
#include "ui/cloud/update_checker.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <limits>
#include <memory>

#include "data/cloud.h"
#include "data/cloud_sync.h"
#include "data/json.h"
#include "theme/theme.h"
#include "ui/open_external_link.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/dialog_host.h"

namespace {

// A piece too large for a long long counts as 0 too, and so does one with letters in it: "3-beta"
// is 0, not 3.
long long pieceValue(const QStringList& pieces, qsizetype i) {
  if (i >= pieces.size()) return 0;
  bool ok = false;
  const long long v = pieces[i].trimmed().toLongLong(&ok, 10);
  return ok ? v : 0;
}

}  // namespace

// Pieces are compared as numbers, and the first difference decides. If this program were 1.9.5, a
// remote "1.10" would be newer, since 10 > 9, though it sorts lower as text. The shorter list is
// filled up with zeros, so "1.2" and "1.2.0" are equal and give false.
bool isNewerVersion(const QString& remote) {
  const QStringList theirs = remote.split(QLatin1Char('.'));
  const QStringList ours = QString::fromLatin1(kAppVersion).split(QLatin1Char('.'));
  const qsizetype n = std::max(theirs.size(), ours.size());
  for (qsizetype i = 0; i < n; ++i) {
    const long long a = pieceValue(theirs, i);
    const long long b = pieceValue(ours, i);
    if (a != b) return a > b;
  }
  return false;
}

QString shownUpdateNotes(const QString& notes) {
  if (notes.size() <= kMaxShownNotes) return notes;
  qsizetype cut = kMaxShownNotes;
  // A character outside the basic plane takes two units. If the unit at index 3999 is the first
  // half of a pair, its second half lies past the cut, so the cut moves to 3999 and drops the
  // whole character.
  if (notes.at(cut - 1).isHighSurrogate()) --cut;
  return notes.left(cut) + QStringLiteral("……");
}

// Takes two forms. A path such as "/get/app" is appended to the service address, and the result
// must keep that address's scheme, host and port. Anything else is read as a full address and must
// be https. A text with two leading slashes or a backslash skips the first form and then fails the
// second unless it has the https scheme.
std::optional<QUrl> updateDownloadAddress(const QString& url) {
  const QUrl base(CloudApi::baseUrl());
  const auto onServiceHost = [&](const QUrl& u) {
    return u.isValid() && u.userInfo().isEmpty() &&
           u.host().compare(base.host(), Qt::CaseInsensitive) == 0;
  };
  // A path under the service address: one "/" first, no host of its own.
  if (url.startsWith(QLatin1Char('/')) && !url.startsWith(QStringLiteral("//")) &&
      !url.contains(QLatin1Char('\\'))) {
    const QUrl joined = QUrl(CloudApi::baseUrl() + url, QUrl::StrictMode);
    if (onServiceHost(joined) && joined.scheme() == base.scheme() && joined.port() == base.port())
      return joined;
    return std::nullopt;
  }
  const QUrl absolute(url, QUrl::StrictMode);
  if (absolute.scheme() == QLatin1String("https") && onServiceHost(absolute)) return absolute;
  return std::nullopt;
}

// Holds the dialog's widgets until the base constructor has taken them. At least one button is
// always made: with an allowed address there is the download button, and without one there is the
// later button.
struct UpdateDialog::Parts {
  QWidget* content = nullptr;
  QPushButton* later = nullptr;
  QPushButton* download = nullptr;
  QList<QWidget*> actions;

  Parts(const QString& version, const QString& url, const QString& notes, bool force) {
    const AppColors& c = appColors();
    content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* title = new QLabel(QStringLiteral("发现新版本 v") + version, content);
    title->setObjectName(QStringLiteral("updateTitle"));
    // The version comes from the service. A QLabel guesses the format by default and could render
    // markup in it, so plain text is set here and for the notes.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(appFont(20, QFont::Bold));
    title->setStyleSheet(
        QStringLiteral("color: %1;").arg(roleColor(c.textMain).name(QColor::HexArgb)));
    layout->addWidget(title);

    auto* current =
        new QLabel(QStringLiteral("当前版本 v") + QString::fromLatin1(kAppVersion), content);
    current->setObjectName(QStringLiteral("updateCurrent"));
    current->setFont(appFont(12));
    current->setStyleSheet(
        QStringLiteral("color: %1;").arg(roleColor(c.textMuted).name(QColor::HexArgb)));
    layout->addWidget(current);

    if (!notes.isEmpty()) {
      auto* text = new QLabel(content);
      text->setObjectName(QStringLiteral("updateNotes"));
      text->setTextFormat(Qt::PlainText);
      text->setText(shownUpdateNotes(notes));
      text->setWordWrap(true);
      text->setFont(appFont(14));
      text->setContentsMargins(0, 10, 0, 0);
      text->setStyleSheet(
          QStringLiteral("color: %1;").arg(roleColor(c.textMain).name(QColor::HexArgb)));
      layout->addWidget(text);
    }

    const bool downloadable = updateDownloadAddress(url).has_value();
    if (!downloadable) {
      // Nothing to go to: say why, and let the user close the offer even when forced.
      auto* refused = new QLabel(
          QStringLiteral("下载地址不在官网上，已拒绝打开。请到官网手动下载新版本。"), content);
      refused->setObjectName(QStringLiteral("updateRefused"));
      refused->setWordWrap(true);
      refused->setFont(appFont(12));
      refused->setContentsMargins(0, 8, 0, 0);
      refused->setStyleSheet(
          QStringLiteral("color: %1;").arg(roleColor(c.textMuted).name(QColor::HexArgb)));
      layout->addWidget(refused);
    }
    // Forced with an allowed address gives the download button alone, forced with a refused one
    // the later button alone, and an unforced offer with an allowed address both.
    if (!force || !downloadable) {
      later = new AppButton(QStringLiteral("下次再说"), AppButton::Kind::text);
      later->setObjectName(QStringLiteral("updateLater"));
      actions.append(later);
    }
    if (downloadable) {
      auto* button = new AppButton(QStringLiteral("去下载"), AppButton::Kind::filled);
      button->setObjectName(QStringLiteral("updateDownload"));
      button->setSign(PaintedIcon::shared(QStringLiteral("download")));
      download = button;
      actions.append(download);
    }
  }
};

// The strings are copied and not moved: the order in which arguments are evaluated is unspecified,
// so a move could empty v before Parts reads it.
UpdateDialog::UpdateDialog(QString v, QString u, QString n, bool f, QWidget* parent)
    : UpdateDialog(Parts(v, u, n, f), v, u, n, f, parent) {}

UpdateDialog::UpdateDialog(Parts parts, QString v, QString u, QString n, bool f, QWidget* parent)
    : SafeAlertDialog(std::nullopt, parts.content, parts.actions, std::nullopt, std::nullopt,
                      std::nullopt, parent),
      version(std::move(v)),
      url(std::move(u)),
      notes(std::move(n)),
      force(f),
      _download(parts.download),
      _later(parts.later) {
  setObjectName(QStringLiteral("updateDialog"));
  if (_later) connect(_later, &QPushButton::clicked, this, [this] { closeWith(false); });
  if (_download) connect(_download, &QPushButton::clicked, this, [this] { _downloadNow(); });
}

namespace {

QCoro::Task<void> openDownload(QPointer<UpdateDialog> dialog, QUrl address) {
  const QString text = address.toString(QUrl::FullyEncoded);
  const bool opened = co_await openExternalLink(text);
  // The dialog may have been closed while the browser was being opened. A closed dialog can still
  // exist for a while, so its visibility is tested as well as the pointer.
  if (!opened && dialog && dialog->isVisible())
    showSnackBar(dialog, QStringLiteral("无法打开浏览器，请手动访问 ") + text);
}

}  // namespace

void UpdateDialog::_downloadNow() {
  // Parts keeps no address, so it is worked out again from the constant url.
  const std::optional<QUrl> address = updateDownloadAddress(url);
  if (!address) return;
  CloudSync::detach(openDownload(this, *address));
}

QCoro::Task<void> checkForUpdate(QPointer<QWidget> context) {
  try {
    const CloudResult r = co_await CloudApi::fetchVersion();
    if (!r.ok()) co_return;
    const auto& d = r.data();
    // A member of another kind than text ends the check, as an absent one does.
    if (!cloudjson::isText(d, "version") || !cloudjson::isText(d, "url")) co_return;
    // Notes may be absent or null without ending the check, unlike the version and the address.
    if (d.contains("notes") && !d.at("notes").is_null() && !cloudjson::isText(d, "notes"))
      co_return;
    const QString version = QString::fromStdString(r.text("version"));
    const QString url = QString::fromStdString(r.text("url"));
    if (version.isEmpty() || url.isEmpty() || !isNewerVersion(version)) co_return;
    const QString notes = QString::fromStdString(r.text("notes"));
    const bool force = r.flag("force");
    // The window may have closed during the request; testing here avoids making a dialog with
    // nothing to show it over.
    if (!context) co_return;

    // For a forced offer with a refused address downloadButton() is null, so closable becomes
    // false || true, which is true.
    auto* dialog = new UpdateDialog(version, url, notes, force);
    // A forced offer that leads nowhere must not hold the window.
    const bool closable = !force || !dialog->downloadButton();
    (void)co_await showSafeDialog<bool>(context, dialog, closable);
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("更新检查失败：") + QString::fromUtf8(e.what()));
  } catch (...) {
  }
}
