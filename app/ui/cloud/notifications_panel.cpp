#include "ui/cloud/notifications_panel.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "data/cloud.h"
#include "data/cloud_session.h"
#include "data/json.h"
#include "data/store.h"
#include "ui/widgets/after_first_paint.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/page_scroll.h"
#include "ui/widgets/role_label.h"
#include "ui/widgets/safe_alert_dialog.h"

using Json = jsonio::Json;

namespace {

class NoticeDivider : public QWidget {
 public:
  explicit NoticeDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor::fromRgba(appColors().border));
  }
};

// One item: the kind's icon, the text and the time under it.
QWidget* noticeRow(const Notice& n, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("noticeRow"));
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(14, 11, 14, 11);
  l->setSpacing(10);
  auto* icon = new IconView(noticeIcon(n.type), 16, &AppColors::accent, row);
  icon->setObjectName(QStringLiteral("noticeIcon"));
  l->addWidget(icon, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  auto* text = new RoleLabel(n.text, {appFont(12.5), &AppColors::textMain}, row);
  text->setObjectName(QStringLiteral("noticeText"));
  text->setWordWrap(true);
  col->addWidget(text);
  auto* time = new RoleLabel(formatNoticeTime(n.at), {appFont(10), &AppColors::textMuted}, row);
  time->setObjectName(QStringLiteral("noticeTime"));
  col->addWidget(time);
  l->addLayout(col, 1);
  const QString name = n.text + QStringLiteral("，") + time->text();
  row->setAccessibleName(name);
  return row;
}

// More rows than the 400 px list shows at once (a row is at least 56 px tall).
constexpr size_t kRowsInFirstFrame = 8;

// The 400 × 400 list of the items, or "还没有通知".
QWidget* noticeList(const std::vector<Notice>& items) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("noticeList"));
  setUpPageScroll(scroll);
  scroll->setWidgetResizable(true);
  scroll->setFixedSize(400, 400);
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  if (items.empty()) {
    auto* none =
        new RoleLabel(QStringLiteral("还没有通知"), {appFont(13), &AppColors::textMuted}, body);
    none->setObjectName(QStringLiteral("noticeEmpty"));
    none->setAlignment(Qt::AlignCenter);
    col->addWidget(none, 1);
  } else {
    // The rows the list's first frame shows are built with it, the rest right after that
    // frame: each wrapped row costs a text layout, and sixty of them took two frames.
    const size_t first = std::min(items.size(), kRowsInFirstFrame);
    for (size_t i = 0; i < first; ++i) {
      if (i > 0) col->addWidget(new NoticeDivider(body));
      col->addWidget(noticeRow(items[i], body));
    }
    col->addStretch(1);
    if (first < items.size())
      afterFirstPaint(scroll->viewport(),
                      [body, col, rest = std::vector<Notice>(items.begin() + first, items.end())] {
                        const int stretch = col->count() - 1;
                        int at = stretch;
                        for (const Notice& n : rest) {
                          col->insertWidget(at++, new NoticeDivider(body));
                          col->insertWidget(at++, noticeRow(n, body));
                        }
                      });
  }
  scroll->setWidget(body);
  body->setAutoFillBackground(false);  // setWidget turns it on
  return scroll;
}

// Runs a callback the first time its widget comes on screen, then goes.
class RunOnFirstShow : public QObject {
 public:
  RunOnFirstShow(QWidget* watched, std::function<void()> run)
      : QObject(watched), _run(std::move(run)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show && static_cast<QWidget*>(watched)->isVisible()) {
      const std::function<void()> run = std::move(_run);
      deleteLater();
      watched->removeEventFilter(this);
      if (run) run();
    }
    return false;
  }

 private:
  std::function<void()> _run;
};

// Not awaited; a failure is only logged.
QCoro::Task<void> markReadLater(std::string token, int64_t id) {
  try {
    co_await CloudApi::markNotificationsRead(token, id);
  } catch (...) {
    cloudLog(QStringLiteral("通知已读标记失败"));
  }
}

}  // namespace

std::vector<Notice> readNotices(const CloudResult& result) {
  std::vector<Notice> out;
  for (const Json& item : result.objects("items", kMaxNotices)) {
    Notice n;
    if (const auto id = cloudjson::number(item, "id")) n.id = cloudjson::integer(item, "id");
    if (cloudjson::isText(item, "type"))
      n.type = QString::fromStdString(cloudjson::text(item, "type"));
    n.text = QString::fromStdString(cloudjson::text(item, "text"));
    n.at = cloudjson::integer(item, "at", 0);
    out.push_back(std::move(n));
  }
  return out;
}

QString noticeIcon(const QString& type) {
  if (type == QLatin1String("avatar")) return QStringLiteral("portrait");
  if (type == QLatin1String("ban")) return QStringLiteral("gavel");
  if (type == QLatin1String("friend")) return QStringLiteral("person_add");
  return QStringLiteral("campaign");
}

QString formatNoticeTime(int64_t ms) {
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
  return QStringLiteral("%1-%2 %3")
      .arg(t.date().month())
      .arg(t.date().day(), 2, 10, QLatin1Char('0'))
      .arg(t.time().toString(QStringLiteral("HH:mm")));
}

QCoro::Task<void> showNoticeDialog(QPointer<QWidget> context, std::vector<Notice> items,
                                   std::function<void()> onShown) {
  if (!context) co_return;
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  auto* title = new QHBoxLayout;
  title->setContentsMargins(14, 0, 14, 0);
  title->setSpacing(8);
  title->addWidget(
      new IconView(QStringLiteral("notifications_outlined"), 18, &AppColors::accent, content));
  title->addWidget(new ElidedLabel(QStringLiteral("通知"),
                                   {appFont(14.5, QFont::Bold), &AppColors::textMain}, content),
                   1);
  col->addLayout(title);
  col->addWidget(noticeList(items));
  auto* close = new AppButton(QStringLiteral("关闭"), AppButton::Kind::text);
  auto* dialog = new SafeAlertDialog(std::nullopt, content, {close}, std::nullopt, 14.0,
                                     QMargins(10, 18, 10, 4));
  dialog->setObjectName(QStringLiteral("noticeDialog"));
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(false); });
  QPointer<SafeAlertDialog> shown(dialog);
  auto closed = showSafeDialog<bool>(context, dialog);
  // A window that is hidden just now shows the dialog only when it comes back.
  if (onShown && shown) {
    if (shown->isVisible())
      onShown();
    else
      new RunOnFirstShow(shown, std::move(onShown));
  }
  co_await std::move(closed);
}

QCoro::Task<void> showNotifications(QPointer<QWidget> context, StoreGuard store) {
  try {
    if (!context || !store) co_return;
    if (!cloudActive(store->config)) {
      showSnackBar(context, QStringLiteral("开启云功能并登录后才能查看通知"), 2000);
      co_return;
    }
    const CloudSession::Call login = store->session().call();
    const CloudResult r = co_await CloudApi::notifications(login.token);
    if (!context) co_return;
    // A refusal is told even when it ended the login (the expired one signs out at once).
    if (!r.ok()) {
      showSnackBar(context,
                   r.status == 401 ? QStringLiteral("登录已过期，请重新登录")
                                   : r.error.value_or(QStringLiteral("通知加载失败")),
                   2000);
      co_return;
    }
    // Gone, or the login asked for has ended: nothing of it to show.
    if (!store || !store->session().isCurrent(login)) co_return;
    std::vector<Notice> items = readNotices(r);
    const std::optional<int64_t> first = items.empty() ? std::nullopt : items.front().id;
    // Seen only once the user can see them: the mark-read goes out when the dialog shows.
    // A named callback: g++ 12 destroys a temporary lambda argument of an await twice.
    std::function<void()> markRead = [token = login.token, first] {
      if (first) markReadLater(token, *first);
    };
    co_await showNoticeDialog(context, std::move(items), markRead);
  } catch (const std::exception& e) {
    cloudLog(QStringLiteral("通知面板失败：") + QString::fromUtf8(e.what()));
  }
}
