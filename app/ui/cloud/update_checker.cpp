#include "ui/cloud/update_checker.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "data/cloud.h"
#include "theme.h"
#include "ui/cloud/open_external_link.h"
#include "ui/widgets/dialog_host.h"

namespace {

long long pieceValue(const QStringList& pieces, qsizetype i) {
  if (i >= pieces.size()) return 0;
  bool ok = false;
  const long long v = pieces[i].trimmed().toLongLong(&ok, 10);
  return ok ? v : 0;
}

// A small downward arrow over a line, drawn in the button's text colour.
QIcon downloadIcon(const QColor& color) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.drawLine(QPointF(16, 5), QPointF(16, 20));
  p.drawPolyline(QPolygonF({QPointF(9, 14), QPointF(16, 21), QPointF(23, 14)}));
  p.drawLine(QPointF(7, 27), QPointF(25, 27));
  return QIcon(pm);
}

}  // namespace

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

_UpdateDialog::_UpdateDialog(QString v, QString u, QString n, bool f, QWidget* parent)
    : QWidget(parent), version(std::move(v)), url(std::move(u)), notes(std::move(n)), force(f) {
  setObjectName(QStringLiteral("updateDialog"));
  setMaximumWidth(420);
  const AppColors& c = appColors();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 22, 24, 18);
  layout->setSpacing(8);

  auto* title = new QLabel(QStringLiteral("发现新版本 v") + version, this);
  title->setObjectName(QStringLiteral("updateTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setFont(appFont(20, QFont::Bold));
  title->setStyleSheet(QStringLiteral("color: %1;").arg(roleColor(c.textMain).name(QColor::HexArgb)));
  layout->addWidget(title);

  auto* current = new QLabel(QStringLiteral("当前版本 v") + QString::fromLatin1(kAppVersion), this);
  current->setObjectName(QStringLiteral("updateCurrent"));
  current->setFont(appFont(12));
  current->setStyleSheet(QStringLiteral("color: %1;").arg(roleColor(c.textMuted).name(QColor::HexArgb)));
  layout->addWidget(current);

  if (!notes.isEmpty()) {
    auto* text = new QLabel(this);
    text->setObjectName(QStringLiteral("updateNotes"));
    text->setTextFormat(Qt::PlainText);
    text->setText(notes);
    text->setWordWrap(true);
    text->setFont(appFont(14));
    text->setStyleSheet(QStringLiteral("color: %1; padding-top: 8px; line-height: 150%;")
                            .arg(roleColor(c.textMain).name(QColor::HexArgb)));
    layout->addWidget(text);
  }

  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 14, 0, 0);
  row->addStretch(1);
  if (!force) {
    _later = new QPushButton(QStringLiteral("下次再说"), this);
    _later->setObjectName(QStringLiteral("updateLater"));
    _later->setFlat(true);
    _later->setCursor(Qt::PointingHandCursor);
    _later->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 14px; }")
                              .arg(roleColor(c.accent).name(QColor::HexArgb)));
    connect(_later, &QPushButton::clicked, this, [this] { DialogHost::close(this); });
    row->addWidget(_later);
  }
  if (updateDownloadAddress(url)) {
    _download = new QPushButton(QStringLiteral("去下载"), this);
    _download->setObjectName(QStringLiteral("updateDownload"));
    _download->setIcon(downloadIcon(roleColor(kOnAccent)));
    _download->setCursor(Qt::PointingHandCursor);
    _download->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px;"
                       " padding: 8px 18px; }")
            .arg(roleColor(c.accent).name(QColor::HexArgb), roleColor(kOnAccent).name(QColor::HexArgb)));
    connect(_download, &QPushButton::clicked, this, [this] { _downloadNow(); });
    row->addWidget(_download);
  }
  layout->addLayout(row);
}

QSize _UpdateDialog::sizeHint() const {
  const QSize s = QWidget::sizeHint();
  return QSize(std::min(420, std::max(340, s.width())), s.height());
}

void _UpdateDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  p.fillPath(path, roleColor(appColors().card));
}

void _UpdateDialog::_downloadNow() {
  const std::optional<QUrl> address = updateDownloadAddress(url);
  if (!address) return;
  if (openExternalLink(*address)) return;
  if (isVisible()) {
    showSnackBar(this, QStringLiteral("无法打开浏览器，请手动访问 ") +
                           address->toString(QUrl::FullyEncoded));
  }
}

QCoro::Task<void> checkForUpdate(QPointer<QWidget> context) {
  try {
    const CloudResult r = co_await CloudApi::fetchVersion();
    if (!r.ok()) co_return;
    const auto& d = r.data();
    // A member of another kind than text ends the check, as an absent one does.
    if (!cloudjson::isText(d, "version") || !cloudjson::isText(d, "url")) co_return;
    if (d.contains("notes") && !d.at("notes").is_null() && !cloudjson::isText(d, "notes")) co_return;
    const QString version = QString::fromStdString(r.text("version"));
    const QString url = QString::fromStdString(r.text("url"));
    if (version.isEmpty() || url.isEmpty() || !isNewerVersion(version)) co_return;
    const QString notes = QString::fromStdString(r.text("notes"));
    const bool force = r.flag("force");
    if (!context) co_return;

    auto* dialog = new _UpdateDialog(version, url, notes, force);
    QPointer<_UpdateDialog> shown = dialog;
    // The gate fires once the dialog is gone, however it was closed.
    auto gate = std::make_shared<QTimer>();
    gate->setSingleShot(true);
    QObject::connect(dialog, &QObject::destroyed, gate.get(), [g = gate.get()] { g->start(0); });
    DialogHost::show(context, dialog, {}, !force);
    if (!shown) co_return;
    gate->start(std::numeric_limits<int>::max());
    co_await qCoro(*gate).waitForTimeout();
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("更新检查失败：") + QString::fromUtf8(e.what()));
  } catch (...) {
  }
}
