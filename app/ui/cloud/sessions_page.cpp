/*
 * Lists an account's logins as cards and lets the user end or rename them. The fields hold the
 * state and _rebuild() redraws the widgets from them, so code that changes a field redraws
 * afterwards. _load() fetches the list and _keep() stores it; the three actions each ask in a
 * dialog, set _busy, send a request and pass the answer to _answered(), then load the list again
 * or, for this device's own login, close the page. Each wait is followed by a test that the page
 * still exists and then that its login is still the signed-in one.
 */
#include "ui/cloud/sessions_page.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "data/cloud.h"
#include "data/cloud_session.h"
#include "data/store.h"
#include "ui/cloud/account_parts.h"
#include "ui/cloud/claim_data_card.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/full_window_route.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/link_button.h"
#include "ui/widgets/page_scroll.h"
#include "ui/widgets/painted_icon.h"
#include "ui/widgets/round_icon_button.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/tint_box.h"

using namespace account_parts;

namespace {

// A session's card: the card colour in a border, the accent's for the current login.
TintBox* sessionBox(bool current, QWidget* parent) {
  auto* box = new TintBox(
      {&AppColors::card},
      current ? TintBox::Paint{&AppColors::accent, 1, 1.5} : TintBox::Paint{&AppColors::border}, 12,
      parent);
  box->setInset(0.75);
  return box;
}

// What a field's text has around it: the 8 px padding each side, the border and the
// line edit's own margins, with room to spare.
constexpr int kFieldTextInset = 40;

// A session row's rename and sign-out buttons.
constexpr RoundIconButton::Look kRowIcon{.side = 34, .iconSize = 18, .tinted = true};

bool isCurrent(const SessionsPage::Json& entry) { return cloudjson::flag(entry, "current"); }

// The small accent badge after the current login's name.
QWidget* currentBadge(QWidget* parent) {
  auto* badge = new TintBox({&AppColors::accent, 0.12}, {&AppColors::accent, 0}, 6, parent);
  badge->setObjectName(QStringLiteral("currentBadge"));
  auto* l = new QHBoxLayout(badge);
  l->setContentsMargins(6, 1, 6, 1);
  auto* text = new ElidedLabel(QStringLiteral("本机"),
                               {appFont(11, QFont::DemiBold), &AppColors::accent}, badge);
  text->setObjectName(QStringLiteral("currentBadgeText"));
  text->setAccessibleName(text->text());
  l->addWidget(text);
  // The badge stays at its size hint, so a short row cuts the name and leaves the badge whole.
  badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return badge;
}

}  // namespace

SessionsPage::SessionsPage(std::string sessionToken, OdrixStore& odrixStore,
                           std::function<void()> whenSignedOut, QWidget* parent)
    : QWidget(parent),
      token(std::move(sessionToken)),
      store(odrixStore),
      onSignedOut(std::move(whenSignedOut)),
      _storeGuard(odrixStore.guard()) {
  setObjectName(QStringLiteral("sessionsPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _spinner = new Spinner(28.0, this);
  outer->addWidget(_spinner, 1, Qt::AlignCenter);

  auto* scroll = new QScrollArea(this);
  setUpPageScroll(scroll);
  outer->addWidget(scroll, 1);
  // The canvas needs no parent here, since QScrollArea::setWidget() takes ownership of it.
  auto* canvas = new QWidget;
  scroll->setWidget(canvas);
  auto* centre = new QHBoxLayout(canvas);
  centre->setContentsMargins(24, 16, 24, 24);
  _column = new QWidget(canvas);
  _column->setMaximumWidth(720);
  centre->addWidget(_column, 1, Qt::AlignTop);
  auto* list = new QVBoxLayout(_column);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(10);
  list->addWidget(
      label(QStringLiteral("这些设备正在使用你的账号。发现不认识的设备，踢掉它并改密码。"),
            &AppColors::textMuted, appFont(13), _column));
  auto* errorBox =
      new TintBox(TintBox::Paint::of(kDangerRed, 0.1), {&AppColors::border, 0}, 12, _column);
  errorBox->setInset(0.75);
  _errorBox = errorBox;
  auto* errRow = new QVBoxLayout(_errorBox);
  errRow->setContentsMargins(12, 10, 12, 10);
  _errorText = label(QString(), &AppColors::textMain, appFont(13), _errorBox);
  _errorText->setObjectName(QStringLiteral("sessionsError"));
  QPalette pal = _errorText->palette();
  pal.setColor(QPalette::WindowText, QColor::fromRgba(kDangerRed));
  _errorText->setPalette(pal);
  errRow->addWidget(_errorText);
  list->addWidget(_errorBox);
  _cards = new QVBoxLayout;
  _cards->setSpacing(10);
  list->addLayout(_cards);
  _claim = new ClaimDataCard(store, false, _column);
  list->addWidget(_claim);
  AppButton::Look othersLook = AppButton::Look::compact(AppButton::Kind::outlined);
  othersLook.outlineAlpha = 0.6;  // the red outline of a destructive action
  othersLook.accentHover = true;
  _others = new AppButton(QString(), AppButton::Kind::outlined, othersLook, _column);
  _others->setObjectName(QStringLiteral("revokeOthers"));
  _others->setTone(kDangerRed);
  _others->setSign(PaintedIcon::shared(QStringLiteral("logout")));
  connect(_others, &QPushButton::clicked, this, [this] { _revokeOthers(); });
  list->addWidget(_others, 0, Qt::AlignLeft);
  list->addWidget(
      label(QStringLiteral(
                "设备名由你自己设置——我们不采集机型和系统信息。来源 IP 仅用于帮你辨认陌生登录。"),
            &AppColors::textMuted, appFont(11.5), _column));
  // These two calls come after the widgets are made, because _rebuild() uses the spinner, the
  // error box, the card layout, the claim card and the button without null tests. _load() starts
  // at once and runs as far as its first wait inside this constructor; a QCoro task goes on when
  // its handle is dropped, so the result needs no keeping.
  _rebuild();
  _load();
  // The login the page was opened for has ended here: nothing of it is left to manage.
  connect(&odrixStore.session(), &CloudSession::accountChanged, this, [this] {
    if (auto* route = FullWindowRoute::of(this)) route->closeWith(true);
  });
}

// The arguments that must last are taken by value, as the coroutine outlives the call. The context
// serves to find the window and is read before the wait, so it may go away while the page is open.
// Without a window, or when the route ends without a value, the answer is false.
QCoro::Task<bool> SessionsPage::open(QPointer<QWidget> context, std::string token,
                                     OdrixStore& store, std::function<void()> onSignedOut) {
  QWidget* window = context ? context->window() : nullptr;
  if (!window) co_return false;
  auto* page = new SessionsPage(std::move(token), store, std::move(onSignedOut));
  QPointer<FullWindowRoute> route = new FullWindowRoute(window, QStringLiteral("登录设备"), page,
                                                        QStringLiteral("sessionsRoute"));
  const QVariant result = co_await FullWindowRoute::finished(route);
  co_return result.isValid() && result.toBool();
}

// The user's own name wins, then the platform, then a number. The position counts from 0 and the
// text from 1, so an unnamed login at position 2 of an unknown platform reads "未知设备 3". The number
// follows the place in the list and can change after a reload.
QString SessionsPage::_label(const Json& entry, int position) {
  const QString label = QString::fromStdString(cloudjson::text(entry, "label")).trimmed();
  if (!label.isEmpty()) return label;
  const std::string platform = cloudjson::text(entry, "platform");
  if (platform == "windows") return QStringLiteral("Windows 电脑");
  if (platform == "android") return QStringLiteral("Android 手机");
  return QStringLiteral("未知设备 %1").arg(position + 1);
}

QString SessionsPage::_platformIcon(const Json& entry) {
  const std::string platform = cloudjson::text(entry, "platform");
  if (platform == "windows") return QStringLiteral("desktop_windows");
  if (platform == "android") return QStringLiteral("smartphone");
  return QStringLiteral("devices_outlined");
}

// Formats a time in milliseconds since the epoch in the local zone. Month, day, hour and minute
// are padded to two digits, so month 3 gives "03". Zero and negative values count as unknown, not
// as a moment in 1970.
QString SessionsPage::_date(int64_t ms) {
  if (ms <= 0) return QStringLiteral("未知");
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(t.date().year())
      .arg(t.date().month(), 2, 10, QChar('0'))
      .arg(t.date().day(), 2, 10, QChar('0'))
      .arg(t.time().hour(), 2, 10, QChar('0'))
      .arg(t.time().minute(), 2, 10, QChar('0'));
}

// Whole units come from integer division, which drops the rest: 90 minutes are 5,400,000 ms, past
// the hour limit, and 5,400,000 / 3,600,000 gives "1 小时前". A time ahead of the local clock makes
// the span negative, and this falls under the first limit and reads "刚刚".
QString SessionsPage::_ago(int64_t ms, std::chrono::system_clock::time_point now) {
  if (ms <= 0) return QStringLiteral("未知");
  using namespace std::chrono;
  const int64_t nowMs = duration_cast<milliseconds>(now.time_since_epoch()).count();
  const int64_t span = nowMs - ms;
  if (span < 60'000) return QStringLiteral("刚刚");
  if (span < 3'600'000) return QStringLiteral("%1 分钟前").arg(span / 60'000);
  if (span < 86'400'000) return QStringLiteral("%1 小时前").arg(span / 3'600'000);
  return QStringLiteral("%1 天前").arg(span / 86'400'000);
}

// Builds one card from an entry and the page's present state. Cards are thrown away at the next
// _rebuild(), so what must last, such as an opened address or the busy flag, is kept in the page
// and read here.
QWidget* SessionsPage::_sessionCard(const Json& entry, int position) {
  const bool current = isCurrent(entry);
  const int64_t id = cloudjson::integer(entry, "id");
  auto* card = sessionBox(current, _column);
  card->setObjectName(QStringLiteral("sessionCard"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 12, 8, 12);
  row->setSpacing(12);
  row->addWidget(new IconView(_platformIcon(entry), 26,
                              current ? &AppColors::accent : &AppColors::textMuted, card),
                 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(3);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(8);
  // The name takes what it needs and is cut with "…" when the row is short; the badge
  // follows it, not the row's end.
  auto* name = new ElidedLabel(_label(entry, position),
                               {appFont(14.5, QFont::Bold), &AppColors::textMain}, card);
  name->setObjectName(QStringLiteral("sessionName"));
  name->setAccessibleName(name->text());  // the whole name, also when it is cut
  name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  nameRow->addWidget(name);
  if (current) nameRow->addWidget(currentBadge(card), 0, Qt::AlignVCenter);
  nameRow->addStretch(1);
  text->addLayout(nameRow);
  text->addWidget(label(QStringLiteral("登录于 ") + _date(cloudjson::integer(entry, "created_at")) +
                            QStringLiteral(" · 最近 ") +
                            _ago(cloudjson::integer(entry, "last_seen_at"), store.now()),
                        &AppColors::textMuted, appFont(12), card));
  const QString ip = QString::fromStdString(cloudjson::text(entry, "ip"));
  if (!ip.isEmpty()) {
    // The choice is stored under the login's id and not its position, so it stays with the right
    // login when a reload changes the order. A login not yet in the map starts hidden.
    const bool shown = _ipShown.value(id, false);
    auto* link = new LinkButton(
        shown ? QStringLiteral("来源 ") + ip + QStringLiteral("（仅用于辨认陌生登录）")
              : QStringLiteral("查看来源网络"),
        LinkButton::Look::muted(11.5), card);
    link->setObjectName(QStringLiteral("ipToggle"));
    connect(link, &QPushButton::clicked, this, [this, id] {
      _ipShown[id] = !_ipShown.value(id, false);
      _rebuild();
    });
    text->addWidget(link, 0, Qt::AlignLeft);
  }
  row->addLayout(text, 1);
  // The rename request names no login: it always names this device's, so only its card
  // offers it.
  if (current) {
    auto* pencil = new RoundIconButton(QStringLiteral("edit_outlined"), QStringLiteral("改名"),
                                       kRowIcon, card);
    pencil->setObjectName(QStringLiteral("renameButton"));
    pencil->setEnabled(!_busy);
    connect(pencil, &QPushButton::clicked, this, [this, entry] { _rename(entry); });
    row->addWidget(pencil, 0, Qt::AlignTop);
  }
  auto* end = new RoundIconButton(QStringLiteral("close"),
                                  current ? QStringLiteral("退出登录") : QStringLiteral("踢掉"),
                                  kRowIcon, card);
  end->setObjectName(QStringLiteral("revokeButton"));
  end->setTone(kDangerRed);
  end->setEnabled(!_busy);
  // The handler holds its own copy of the entry, because _keep() clears _sessions and a reference
  // into it would dangle.
  connect(end, &QPushButton::clicked, this, [this, entry] { _revoke(entry); });
  row->addWidget(end, 0, Qt::AlignTop);
  return card;
}

// Brings the widgets in line with the fields and changes no field itself. The cards are made anew
// each time, which also gives their buttons the current busy state.
void SessionsPage::_rebuild() {
  _spinner->setVisible(_loading);
  if (auto* scroll = findChild<QScrollArea*>()) scroll->setVisible(!_loading);
  _errorBox->setVisible(_error.has_value());
  _errorText->setText(_error.value_or(QString()));
  // takeAt() hands the layout item to the caller, who must delete it, but the card is still a
  // child of the column. It goes by deleteLater() because this can run inside a click of a link on
  // that very card; deleting it at once would destroy the sender during its own signal.
  while (QLayoutItem* item = _cards->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (size_t i = 0; i < _sessions.size(); ++i)
    _cards->addWidget(_sessionCard(_sessions[i], int(i)));
  _claim->refresh();
  _others->setVisible(_otherCount > 0);
  _others->setText(QStringLiteral("退出其他 %1 台设备").arg(_otherCount));
  _others->setEnabled(!_busy);
}

// Fetches the list and redraws twice: first with the spinner and no error, then with the answer.
// When the request fails, _sessions is left as it was, so after a failed reload the earlier cards
// come back under the error text.
QCoro::Task<void> SessionsPage::_load() {
  QPointer<SessionsPage> self(this);
  _loading = true;
  _error.reset();
  _rebuild();
  const CloudResult r = co_await CloudApi::sessions(token);
  // self must be tested first, as _live() reads members of the page.
  if (!self || !self->_live()) co_return;
  _loading = false;
  if (r.ok())
    _keep(r);
  else
    _error = r.error;
  _rebuild();
}

// Replaces the stored list and the count. With 150 logins and the current one at index 130,
// indexes 0 to 99 are kept, then the current one as the 101st, and _otherCount is 149. Items that
// are not objects are neither kept nor counted. An answer without a "sessions" array leaves an
// empty list and a count of 0, which hides the button for the others.
void SessionsPage::_keep(const CloudResult& r) {
  _sessions.clear();
  _otherCount = 0;
  bool currentKept = false;
  const Json& data = r.data();
  const auto list = data.find("sessions");
  if (list == data.end() || !list->is_array()) return;
  for (const Json& entry : *list) {
    if (!entry.is_object()) continue;
    const bool current = isCurrent(entry);
    if (!current) ++_otherCount;
    // The current login stays even past the bound: its card is where it is named.
    if (_sessions.size() < kMaxSessions || (current && !currentKept)) {
      _sessions.push_back(entry);
      currentKept = currentKept || current;
    }
  }
}

// Success does not redraw here: the caller either loads the list again, which redraws, or closes
// the page. After a failure nothing else follows, so the redraw here shows the error and enables
// the buttons again.
bool SessionsPage::_answered(const CloudResult& r) {
  _busy = false;
  if (r.ok()) return true;
  _error = r.error;
  _rebuild();
  return false;
}

// Ends one login after a confirmation. The entry is a copy, since the card that started this may
// be rebuilt during the waits. The texts differ because ending the current login signs this device
// out.
QCoro::Task<void> SessionsPage::_revoke(Json entry) {
  QPointer<SessionsPage> self(this);
  if (_busy) co_return;
  const bool current = isCurrent(entry);
  const QString title = current ? QStringLiteral("退出登录？") : QStringLiteral("踢掉这台设备？");
  const QString text = current
                           ? QStringLiteral("会作废本机登录，需要重新输密码。")
                           : QStringLiteral("这台设备上的登录态会立即失效，对方需要重新输密码。");
  const QString yesText = current ? QStringLiteral("退出") : QStringLiteral("踢掉");
  QWidget* context = this;
  const bool yes = co_await confirm(context, title, text, yesText, true);
  if (!yes || !self || !self->_live()) co_return;
  // Busy begins after the confirmation, so a user who backs out finds the page unchanged. The
  // redraw disables the buttons for the time of the request.
  _busy = true;
  _rebuild();
  const int64_t id = cloudjson::integer(entry, "id");
  const CloudResult r = co_await CloudApi::revokeSession(token, id);
  // The order matters: _answered() writes to the page, so it may run only once the page is known
  // to exist and to belong to the same login.
  if (!self || !self->_live() || !_answered(r)) co_return;
  // The token was just ended with its login, so the list cannot be loaded with it again. The owner
  // is told first, then the page closes with true.
  if (current) {
    if (onSignedOut) onSignedOut();
    if (auto* route = FullWindowRoute::of(this)) route->closeWith(true);
    co_return;
  }
  _load();
}

QCoro::Task<void> SessionsPage::_revokeOthers() {
  QPointer<SessionsPage> self(this);
  if (_busy) co_return;
  // The count serves the early exit and the dialog's text. The request carries the token and no
  // list of logins, so the number shown is that of the last loaded answer.
  const int count = _otherCount;
  if (count == 0) co_return;
  const QString title = QStringLiteral("退出其他所有设备？");
  const QString text =
      QStringLiteral("另外 %1 台设备会立即掉线，需要重新输密码。当前设备不受影响。").arg(count);
  const QString yesText = QStringLiteral("全部退出");
  QWidget* context = this;
  const bool yes = co_await confirm(context, title, text, yesText, true);
  if (!yes || !self || !self->_live()) co_return;
  _busy = true;
  _rebuild();
  const CloudResult r = co_await CloudApi::revokeOtherSessions(token);
  if (!self || !self->_live()) co_return;
  if (_answered(r)) _load();
}

// Names this device's login. The entry only fills in the old name, and the request is sent with
// the token and the new label. An empty name is not stopped here; a login whose label is empty is
// shown by its platform, as _label() does.
QCoro::Task<void> SessionsPage::_rename(Json entry) {
  QPointer<SessionsPage> self(this);
  if (_busy) co_return;
  auto* field = lineField(QStringLiteral("例如：我的手机 / 办公室电脑"), 20);
  field->setObjectName(QStringLiteral("renameField"));
  field->setText(QString::fromStdString(cloudjson::text(entry, "label")));
  auto* cancel = new AppButton(QStringLiteral("取消"));
  auto* save = new AppButton(QStringLiteral("保存"), AppButton::Kind::filled);
  // The dialog is as wide as its content asks: at least the whole hint and the field's
  // padding, so the hint is not cut.
  auto* content = new QWidget;
  auto* fit = new QVBoxLayout(content);
  fit->setContentsMargins(0, 0, 0, 0);
  fit->addWidget(field);
  // The text width is rounded up before the inset is added, so a hint 210.3 px wide gives 211 + 40
  // = 251 px. Rounding down could cut the last character.
  field->setMinimumWidth(
      int(std::ceil(QFontMetricsF(field->font()).horizontalAdvance(field->placeholderText()))) +
      kFieldTextInset);
  auto* dialog = new SafeAlertDialog(QStringLiteral("给这台设备起个名"), content, {cancel, save});
  // Cancelling closes with an empty QVariant, which keeps it apart from saving, where the value is
  // a string even if nothing was typed.
  connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(QVariant()); });
  auto submit = [dialog, field] { dialog->closeWith(field->text().trimmed()); };
  connect(save, &QPushButton::clicked, dialog, submit);
  connect(field, &QLineEdit::returnPressed, dialog, submit);
  // The focus is set from the event loop, after the dialog has been put together and shown. With
  // the field as the timer's context, the call is dropped if the field is destroyed before then.
  QTimer::singleShot(0, field, [field] { field->setFocus(); });
  QWidget* context = this;
  const std::optional<QString> name = co_await showSafeDialog<QString>(context, dialog);
  if (!name || !self || !self->_live()) co_return;
  _busy = true;
  _rebuild();
  const std::string label = name->toStdString();
  const CloudResult r = co_await CloudApi::renameSession(token, label);
  if (!self || !self->_live()) co_return;
  if (_answered(r)) _load();
}
