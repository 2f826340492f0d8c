/*
 * Shows the signed-in account's profile in a dialog and edits it. The constructor builds the rows
 * from the store's config, and refresh() then repaints them from that config plus _busy, _error
 * and _statusMode, so a state change is a field write followed by refresh(). The first paint
 * starts a background sync with the service. Saving writes the edit to the local store first and
 * sends it to the service only when an account is signed in. The coroutines hold a QPointer to the
 * dialog and a guard on the store, and test both after a suspension, since either can vanish
 * meanwhile.
 */
#include "ui/cloud/profile_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "data/avatar.h"
#include "data/cloud.h"
#include "data/cloud_session.h"
#include "data/cloud_sync.h"
#include "data/json.h"
#include "data/store.h"
#include "engine/odrix_ffi.h"
#include "ui/cloud/account_deletion.h"
#include "ui/cloud/account_parts.h"
#include "ui/cloud/claim_data_card.h"
#include "ui/cloud/recovery_codes_dialog.h"
#include "ui/cloud/sessions_page.h"
#include "ui/settings/settings_platform.h"
#include "ui/widgets/activatable.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/choice_chip.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/field_caption.h"
#include "ui/widgets/round_icon_button.h"
#include "ui/widgets/safe_alert_dialog.h"
#include "ui/widgets/user_avatar.h"
#if __has_include("ui/cloud/bind_email_dialog.h")
#include "ui/cloud/bind_email_dialog.h"
#include "ui/widgets/spinner.h"
#define NIMBREL_BIND_EMAIL_DIALOG 1
#endif

using namespace account_parts;

namespace {

// Used both for the input field and for the check in _save(). The error text there spells out 16
// by hand, so the two must change together.
constexpr int kNicknameMax = 16;

struct StatusModeText {
  QString label, help;
};
// The index is the value kept in statusMode, so the order of the entries must not change. Entry 2
// is also the one for which refresh() shows the presets and the free text.
const StatusModeText kModes[3] = {
    {QStringLiteral("隐藏"), QStringLiteral("好友看不到你是否在线")},
    {QStringLiteral("仅在线"), QStringLiteral("好友只能看到在线 / 离线")},
    {QStringLiteral("详细"), QStringLiteral("在线时好友能看到你的状态；不填则只显示在线")},
};

// The config holds UTF-8 in std::string; fromStdString decodes it for the widgets, and toStdString
// in _save() goes the other way.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The dark translucent disc with a white ring over the avatar while it is busy: it shows
// over the picture, the initial and an avatar whose picture is still loading alike.
class BusyDisc : public QWidget {
 public:
  BusyDisc(int diameter, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("avatarBusy"));
    setFixedSize(diameter, diameter);
    // Mouse events pass through the disc to the avatar box below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* ring = new Spinner(24.0, this);
    ring->setFixedColor(QColor(Qt::white));
    auto* centre = new QGridLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(ring, 0, 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // An alpha of 0x73 is 115 of 255, about 45 % black, so the picture stays recognisable under
    // the ring.
    p.setBrush(QColor(0, 0, 0, 0x73));
    p.drawEllipse(QRectF(rect()));
  }
};

// A muted label line above a field, with an optional note under it. The field is made by
// `make` inside the box: a styled edit moved into a box after it was made is polished twice.
template <typename Field, typename Make>
QWidget* editField(const QString& caption, Field*& field, Make make, QLabel** note,
                   QWidget* parent) {
  // The new field is written to the caller's pointer, and the note's label to *note, before this
  // returns, so the builders can name and fill them on the next lines. A null note means that no
  // note row is made.
  auto* box = new QWidget(parent);
  auto* rows = new QVBoxLayout(box);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(4);
  // With an empty caption l stays null, and both the link between caption and field and the
  // caption's row are left out.
  QLabel* l = caption.isEmpty() ? nullptr : label(caption, &AppColors::textMuted, appFont(12), box);
  field = make(box);
  if (l) {
    captionField(l, field, caption);
    rows->addWidget(l);
  }
  rows->addWidget(field);
  if (note) {
    *note = label(QString(), &AppColors::textMuted, appFont(11.5), box);
    rows->addWidget(*note);
  }
  return box;
}

QString trimmed(const QString& s) { return s.trimmed(); }

}  // namespace

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. The chips carry these texts unchanged, and refresh() marks a chip as selected by
// comparing its text with the field's.
const QStringList& ProfileDialog::statusPresets() {
  static const QStringList presets = {QStringLiteral("游戏中"), QStringLiteral("观影中"),
                                      QStringLiteral("听歌中"), QStringLiteral("离开"),
                                      QStringLiteral("干饭中"), QStringLiteral("加班中")};
  return presets;
}

ProfileDialog::ProfileDialog(OdrixStore& store, QWidget* parent) : QWidget(parent), _store(store) {
  setObjectName(QStringLiteral("profileDialog"));
  const AppConfig& c = _store.config;
  // A stored value outside the three modes is pulled to the nearest one: 5 becomes 2 and -1
  // becomes 0. The choice then lives here, apart from the config, until _save() hands it over.
  _statusMode = std::clamp(c.statusMode, 0, 2);

  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(12);
  _buildAvatarRow(rows);
  _buildFields(rows);
  _buildStatus(rows);
  // 9. Error line; 10. claim card.
  _errorLine = errorLine(this);
  rows->addWidget(_errorLine);
  _claim = new ClaimDataCard(_store, true, this);
  rows->addWidget(_claim);
  _buildActions(rows);

  // A login ended or replaced elsewhere (an expired one, the devices page): the dialog
  // shows what is signed in now. Its own actions refresh when they are done.
  connect(&_store.session(), &CloudSession::accountChanged, this, [this] {
    // While an action is running the signal is ignored, because repainting is left to that action.
    // Before frame() has made the dialog, or after it has closed, there is nothing on screen to
    // update.
    if (!_busy && _shown()) refresh();
  });
  // This has to stay last: refresh() touches widgets from every builder above, including the save
  // button made in _buildActions().
  refresh();
}

// 1. Avatar row.
void ProfileDialog::_buildAvatarRow(QVBoxLayout* rows) {
  const AppConfig& c = _store.config;
  _avatarRow = new QWidget(this);
  auto* avatarLine = new QHBoxLayout(_avatarRow);
  avatarLine->setContentsMargins(0, 0, 0, 0);
  avatarLine->setSpacing(12);
  _avatarBox = new QWidget(_avatarRow);
  _avatarBox->setObjectName(QStringLiteral("avatarButton"));
  _avatarBox->setFocusPolicy(Qt::StrongFocus);
  _avatarBox->setCursor(Qt::PointingHandCursor);
  _avatarBox->setAccessibleName(QStringLiteral("更换头像"));
  _avatarBox->installEventFilter(this);
  makeActivatable(_avatarBox, [this] { _changeAvatar(); });
  auto* avatarStack = new QGridLayout(_avatarBox);
  avatarStack->setContentsMargins(0, 0, 0, 0);
  _avatar =
      new UserAvatar(q(c.cloudId), c.avatarVersion, q(c.nickname), 56, q(c.frame), _avatarBox);
  // The picture would otherwise take the clicks itself; this way they reach _avatarBox, which
  // carries the cursor, the focus and the event filter.
  _avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  avatarStack->addWidget(_avatar, 0, 0, Qt::AlignCenter);
  _avatarBusy = new BusyDisc(56, _avatarBox);
  // The same grid cell as the avatar, so the two overlap. The disc is the later child of the box
  // and is therefore drawn on top.
  avatarStack->addWidget(_avatarBusy, 0, 0, Qt::AlignCenter);
  avatarLine->addWidget(_avatarBox);
  auto* avatarText = new QVBoxLayout;
  avatarText->setSpacing(2);
  avatarText->addWidget(label(QStringLiteral("头像"), &AppColors::textMain,
                              appFont(14, QFont::DemiBold), _avatarRow));
  _avatarHint = label(QString(), &AppColors::textMuted, appFont(12), _avatarRow);
  _avatarHint->setObjectName(QStringLiteral("avatarHint"));
  avatarText->addWidget(_avatarHint);
  avatarLine->addLayout(avatarText, 1);
  rows->addWidget(_avatarRow);
}

// 2. Id box; 3. account line; 4–6. the three text fields; 7. e-mail row.
void ProfileDialog::_buildFields(QVBoxLayout* rows) {
  const AppConfig& c = _store.config;
  auto* idRow = new QHBoxLayout;
  idRow->setSpacing(8);
  idRow->addWidget(label(QStringLiteral("ID"), &AppColors::textMuted, appFont(12), this));
  QFont idFont = appFont(15, QFont::Bold);
  idFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  _id = label(QString(), &AppColors::textMain, idFont, this);
  _id->setObjectName(QStringLiteral("profileId"));
  _id->setWordWrap(false);
  _id->setTextInteractionFlags(Qt::TextSelectableByMouse);
  idRow->addWidget(_id);
  _copy = new RoundIconButton(QStringLiteral("content_copy"), QStringLiteral("复制 ID"),
                              {.side = 32, .iconSize = 16, .tinted = true}, this);
  _copy->setObjectName(QStringLiteral("copyId"));
  connect(_copy, &QPushButton::clicked, this, [this] { _copyId(); });
  idRow->addWidget(_copy);
  idRow->addStretch(1);
  rows->addLayout(idRow);

  // 3. Account line.
  _accountLine = label(QString(), &AppColors::textMuted, appFont(12), this);
  _accountLine->setObjectName(QStringLiteral("accountLine"));
  rows->addWidget(_accountLine);

  // 4–6. The three text fields.
  rows->addWidget(editField(
      QStringLiteral("用户名"), _nickname,
      [](QWidget* box) {
        return lineField(QStringLiteral("榜单和好友看到的称呼"), kNicknameMax, box);
      },
      nullptr, this));
  _nickname->setObjectName(QStringLiteral("nicknameField"));
  _nickname->setText(q(c.nickname));
  rows->addWidget(editField(
      QStringLiteral("个性签名"), _bio,
      [](QWidget* box) { return lineField(QStringLiteral("一句话介绍自己"), 60, box); }, &_bioNote,
      this));
  _bio->setObjectName(QStringLiteral("bioField"));
  // A signature still under review takes precedence over the published one: with bio "A" and
  // bioPendingText "B" the field opens with "B", the text the user last submitted.
  _bio->setText(q(c.bioPendingText.empty() ? c.bio : c.bioPendingText));
  _bioNote->setObjectName(QStringLiteral("bioNote"));
  rows->addWidget(editField(
      QStringLiteral("简介"), _intro,
      [](QWidget* box) { return textArea(QStringLiteral("再多写一点也行"), 200, 3, box); }, nullptr,
      this));
  _intro->setObjectName(QStringLiteral("introField"));
  _intro->setPlainText(q(c.intro));

  // 7. E-mail row.
  _emailRow = new QWidget(this);
  auto* emailLine = new QHBoxLayout(_emailRow);
  emailLine->setContentsMargins(0, 0, 0, 0);
  emailLine->setSpacing(8);
  emailLine->addWidget(
      label(QStringLiteral("邮箱"), &AppColors::textMuted, appFont(12), _emailRow));
  _email = label(QString(), &AppColors::textMain, appFont(13), _emailRow);
  _email->setObjectName(QStringLiteral("emailText"));
  _email->setWordWrap(false);
  // An Ignored width keeps a long address from widening the dialog; the label takes whatever the
  // caption and the button leave over.
  _email->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  emailLine->addWidget(_email, 1);
  _bind = new AppButton(QStringLiteral("去绑定"), AppButton::Kind::text, _emailRow);
  _bind->setObjectName(QStringLiteral("bindEmail"));
  connect(_bind, &QPushButton::clicked, this, [this] { _bindEmail(); });
  emailLine->addWidget(_bind);
  rows->addWidget(_emailRow);
}

// 8. Status section.
void ProfileDialog::_buildStatus(QVBoxLayout* rows) {
  const AppConfig& c = _store.config;
  _statusSection = new QWidget(this);
  auto* status = new QVBoxLayout(_statusSection);
  status->setContentsMargins(0, 0, 0, 0);
  status->setSpacing(8);
  status->addWidget(label(QStringLiteral("在线状态展示"), &AppColors::textMain,
                          appFont(13.5, QFont::DemiBold), _statusSection));
  auto* segRow = new QHBoxLayout;
  segRow->setSpacing(8);
  for (int mode = 0; mode < 3; ++mode) {
    auto* seg =
        new ChoiceChip(kModes[mode].label, {}, ChoiceChip::Look::option(true), {}, _statusSection);
    seg->setObjectName(QStringLiteral("statusMode%1").arg(mode));
    // The mode is captured by value, since the loop variable is gone by the time of a click.
    connect(seg, &QPushButton::clicked, this, [this, mode] { _setStatusMode(mode); });
    segRow->addWidget(seg, 1);
    _segments << seg;
  }
  status->addLayout(segRow);
  _presetBox = new QWidget(_statusSection);
  auto* presetRows = new QVBoxLayout(_presetBox);
  presetRows->setContentsMargins(0, 0, 0, 0);
  presetRows->setSpacing(8);
  auto* chips = new QGridLayout;
  chips->setSpacing(6);
  for (int i = 0; i < statusPresets().size(); ++i) {
    const QString preset = statusPresets()[i];
    auto* chip = new ChoiceChip(preset, {}, ChoiceChip::Look::option(false), {}, _presetBox);
    chip->setObjectName(QStringLiteral("statusPreset"));
    // The field is created further down, which is fine because the lambda reads _statusText at the
    // click. If the text already equals the preset, setText emits no textChanged, so the explicit
    // refresh() is what brings the chip's selection back in line.
    connect(chip, &QPushButton::clicked, this, [this, preset] {
      _statusText->setText(preset);
      refresh();
    });
    // Three chips to a row: index 4 gives row 4 / 3 = 1 and column 4 % 3 = 1, and the six presets
    // fill two rows.
    chips->addWidget(chip, i / 3, i % 3);
    _presets << chip;
  }
  presetRows->addLayout(chips);
  _statusText = lineField(QStringLiteral("或自己写一句，如：在追番"), 20, _presetBox);
  _statusText->setObjectName(QStringLiteral("statusTextField"));
  _statusText->setText(q(c.statusText));
  // Connected after the initial setText on purpose: a signal at that point would run refresh()
  // while the help label and the action buttons do not exist yet.
  connect(_statusText, &QLineEdit::textChanged, this, [this] { refresh(); });
  presetRows->addWidget(_statusText);
  status->addWidget(_presetBox);
  _statusHelp = label(QString(), &AppColors::textMuted, appFont(11.5), _statusSection);
  _statusHelp->setObjectName(QStringLiteral("statusHelp"));
  status->addWidget(_statusHelp);
  rows->addWidget(_statusSection);
}

// 11. Actions: the account's four, then "保存" at the right.
void ProfileDialog::_buildActions(QVBoxLayout* rows) {
  _accountButtons = new QWidget(this);
  auto* actions = new QHBoxLayout(_accountButtons);
  actions->setContentsMargins(0, 0, 0, 0);
  actions->setSpacing(2);
  // Compact, so that the four and "保存" share one row in the 420 px dialog.
  AppButton::Look compact;
  compact.fontPx = 12.5;
  compact.padX = 6;
  compact.minWidth = 0;
  // The slot is a reference to the member pointer, so each button is stored in its member before
  // the connects below use it.
  auto addAction = [&](AppButton*& slot, const QString& text, const char* name, bool red) {
    slot = new AppButton(text, AppButton::Kind::text, compact, _accountButtons);
    slot->setObjectName(QString::fromLatin1(name));
    if (red) slot->setTone(kDangerRed);
    actions->addWidget(slot);
  };
  addAction(_signOutButton, QStringLiteral("退出登录"), "signOut", true);
  addAction(_devicesButton, QStringLiteral("登录设备"), "openDevices", false);
  addAction(_codesButton, QStringLiteral("恢复码"), "openRecoveryCodes", false);
  addAction(_deleteButton, QStringLiteral("注销账号"), "deleteAccount", true);
  actions->addStretch(1);
  connect(_signOutButton, &QPushButton::clicked, this, [this] { _signOut(); });
  connect(_devicesButton, &QPushButton::clicked, this, [this] { _openDevices(); });
  connect(_codesButton, &QPushButton::clicked, this, [this] { _openRecoveryCodes(); });
  connect(_deleteButton, &QPushButton::clicked, this, [this] { _deleteAccount(); });
  // It shares the container with the account buttons, so refresh() hides those one by one when
  // nobody is signed in and leaves the container, and with it this button, visible.
  _saveButton = new AppButton(QStringLiteral("保存"), AppButton::Kind::filled, _accountButtons);
  _saveButton->setObjectName(QStringLiteral("saveProfile"));
  _saveButton->setMinimumWidth(72);
  connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
  actions->addSpacing(6);
  actions->addWidget(_saveButton);
  rows->addWidget(_accountButtons);
}

// The first call creates the frame around this widget and later calls return the same one. Until
// then _shown() is false, so errors and closing have no dialog to act on.
SafeAlertDialog* ProfileDialog::frame() {
  if (!_dialog) {
    _dialog = new SafeAlertDialog(QStringLiteral("个人资料"), this);
    _dialog->setObjectName(QStringLiteral("profileDialogFrame"));
  }
  return _dialog;
}

bool ProfileDialog::_shown() const { return _dialog && !_dialog->isFinished(); }

// Does nothing once the dialog has finished, so a save that completes late cannot close it a
// second time.
void ProfileDialog::_close(bool value) {
  if (_shown()) _dialog->closeWith(value);
}

// Safe to repeat, as it derives everything from the current state. It never writes to the text
// fields: what the user is typing survives a background sync, and setting _statusText here would
// emit textChanged and call this method again.
void ProfileDialog::refresh() {
  const AppConfig& c = _store.config;
  const bool signedIn = isSignedIn(c);

  _avatarRow->setVisible(signedIn);
  _avatar->setData(q(c.cloudId), c.avatarVersion, q(c.nickname), 56, q(c.frame));
  _avatarBusy->setVisible(_busy);
  _avatarBox->setEnabled(!_busy);
  _avatarHint->setText(
      c.avatarPending ? QStringLiteral("新头像审核中，通过前大家看到的仍是当前头像")
      : c.avatarVersion < 1 ? QStringLiteral("点击上传一张喜欢的图片，自动裁成 256×256")
                            : QStringLiteral("点击更换（更换后需重新审核）"));
  _id->setText(c.cloudId.empty() ? QStringLiteral("—") : q(c.cloudId));
  _copy->setVisible(!c.cloudId.empty());
  _copy->setEnabled(!_busy);
  _accountLine->setText(signedIn ? QStringLiteral("账号 ") + q(c.cloudAccount) +
                                       QStringLiteral(" · 仅用于登录，不会展示给别人")
                                 : QStringLiteral("尚未登录云端"));
  // Only the "pending" and "rejected" states of a signed-in account have a note; for the others
  // the label is hidden so that it leaves no gap.
  QString note;
  if (signedIn && c.bioStatus == "pending")
    note = QStringLiteral("新签名审核中，通过前榜单上展示的还是当前签名");
  else if (signedIn && c.bioStatus == "rejected")
    note = QStringLiteral("最近一次签名未通过审核，修改后重新保存即可再次提交");
  _bioNote->setText(note);
  _bioNote->setVisible(!note.isEmpty());

  _emailRow->setVisible(signedIn);
  const bool noEmail = c.cloudEmail.empty();
  _email->setText(noEmail ? QStringLiteral("未绑定（忘记密码只能用恢复码）") : q(c.cloudEmail));
  {
    // The colour is taken from appColors() again at each refresh, because the same label shows
    // either the muted placeholder or the address in the main colour.
    QPalette p = _email->palette();
    p.setColor(QPalette::WindowText,
               QColor::fromRgba(noEmail ? appColors().textMuted : appColors().textMain));
    _email->setPalette(p);
  }
  _bind->setVisible(noEmail);
  _bind->setEnabled(!_busy);

  _statusSection->setVisible(signedIn);
  for (int i = 0; i < _segments.size(); ++i) {
    _segments[i]->setSelected(i == _statusMode);
    _segments[i]->setEnabled(!_busy);
  }
  // Hiding the box does not clear the text: it returns when the detailed mode is chosen again, and
  // _save() passes it on whatever the mode.
  _presetBox->setVisible(_statusMode == 2);
  for (ChoiceChip* chip : _presets) {
    chip->setSelected(_statusText->text() == chip->text());
    chip->setEnabled(!_busy);
  }
  _statusHelp->setText(kModes[std::clamp(_statusMode, 0, 2)].help);

  setError(_errorLine, _error);
  _claim->refresh();
  _claim->setEnabled(!_busy);

  // Save is missing from this list but present in the next one: without an account the profile can
  // still be edited and stored locally.
  for (AppButton* b : {_signOutButton, _devicesButton, _codesButton, _deleteButton})
    b->setVisible(signedIn);
  for (AppButton* b : {_signOutButton, _devicesButton, _codesButton, _deleteButton, _saveButton})
    b->setEnabled(!_busy);
  _saveButton->setBusy(_busy);
  _nickname->setEnabled(!_busy);
  _bio->setEnabled(!_busy);
  _intro->setEnabled(!_busy);
  _statusText->setEnabled(!_busy);
  // Rows shown or hidden above change the height needed, so both the content and the frame around
  // it have to be laid out again.
  updateGeometry();
  if (_dialog) _dialog->updateGeometry();
}

void ProfileDialog::_setBusy(bool busy) {
  _busy = busy;
  refresh();
}

// Passing nullopt clears the line. Callers that also end the busy state set _busy first, so that
// one refresh shows both changes.
void ProfileDialog::_setError(std::optional<QString> error) {
  _error = std::move(error);
  refresh();
}

// Changes the choice in the dialog only; the config keeps the old mode until _save().
void ProfileDialog::_setStatusMode(int mode) {
  if (_busy) return;
  _statusMode = mode;
  refresh();
}

// A left-button release, Space, Return or Enter on the avatar box starts the change of picture and
// is consumed. Other events, and other watched objects, go to the base class.
bool ProfileDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _avatarBox) {
    const bool click = event->type() == QEvent::MouseButtonRelease &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    const bool key = event->type() == QEvent::KeyPress &&
                     (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space ||
                      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    if (click || key) {
      _changeAvatar();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- refresh and save

QCoro::Task<bool> ProfileDialog::_saveOrReport(StoreGuard store,
                                               const QPointer<ProfileDialog>& self) {
  // A store that has gone saved nothing: whoever goes on stops here.
  if (!store) co_return false;
  // self is a reference, so the caller's QPointer must outlive this coroutine; it does while the
  // caller awaits the result. True means that the save succeeded and the store still exists
  // afterwards, so a caller may go on using the store without another test.
  try {
    co_await store->save();
  } catch (const UserError& e) {
    // A failing save must not leave the dialog busy for good.
    if (self && self->_shown()) {
      self->_busy = false;
      self->_setError(QStringLiteral("保存失败：") + e.message());
    }
    co_return false;
  }
  co_return bool(store);
}

// The sync waits for the first paint, and the zero timer lets that paint finish before it starts.
// The flag limits this to one run per dialog, and the timer is dropped if the dialog is destroyed
// first.
bool ProfileDialog::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::Paint && !_openingRefreshStarted) {
    _openingRefreshStarted = true;
    QTimer::singleShot(0, this, [this] { _refresh(); });
  }
  return handled;
}

QCoro::Task<void> ProfileDialog::_refresh() {
  QPointer<ProfileDialog> self(this);
  const StoreGuard store = _store.guard();
  // The first frame can come after the user has already saved (or begun another action):
  // the service's older texts must not land over that edit.
  if (_busy) co_return;
  // _save() raises _generation, which cancels a sync already under way: captured as 0 and raised
  // to 1, stillWanted answers false from then on, even after the save has ended.
  const int generation = _generation;
  try {
    const std::function<bool()> stillWanted = [self, generation] {
      return self && self->_generation == generation;
    };
    const bool changed = co_await syncAccountFromCloud(store, stillWanted);
    if (!changed || !self || !self->_shown() || !store) co_return;
    // Reached only when the sync changed something. This is a second suspension, so the dialog and
    // the store are tested once more before the repaint. An exception caught below is just logged,
    // as the user did not ask for this sync.
    co_await store->save();
    if (self && self->_shown() && store) self->refresh();
  } catch (const std::exception& e) {
    qDebug("[云端] 资料刷新失败: %s", e.what());
  }
}

QCoro::Task<void> ProfileDialog::_save() {
  QPointer<ProfileDialog> self(this);
  if (_busy) co_return;
  const StoreGuard store = _store.guard();
  // Trimming comes before the test, so a name made of spaces counts as empty. size() counts UTF-16
  // units, which means that many emoji count as two towards the limit.
  const QString nickname = trimmed(_nickname->text());
  if (nickname.isEmpty()) {
    _setError(QStringLiteral("用户名不能为空"));
    co_return;
  }
  if (nickname.size() > kNicknameMax) {
    _setError(QStringLiteral("用户名最多 16 个字"));
    co_return;
  }
  // Raised after validation, so a rejected name leaves a running sync alone. The old error is
  // cleared before _setBusy(), whose refresh then removes the line and locks the fields in one go.
  ++_generation;
  _error.reset();
  _setBusy(true);
  // What the user saved is what goes to the service, whatever a refresh writes meanwhile.
  const std::string nick = nickname.toStdString();
  const std::string bio = trimmed(_bio->text()).toStdString();
  const std::string intro = trimmed(_intro->toPlainText()).toStdString();
  const int statusMode = _statusMode;
  const std::string statusText = trimmed(_statusText->text()).toStdString();
  // The local copy is changed and written before the network is used. If that write fails, nothing
  // is sent; if the request fails later, the edit is already stored.
  store->session().editProfile({nick, bio, intro, statusMode, statusText});
  if (!co_await _saveOrReport(store, self)) co_return;
  if (isSignedIn(store->config)) {
    const CloudSession::Call login = store->session().call();
    // Refers into login, which lives in the coroutine frame and so outlasts the request; the same
    // token then identifies the login in both noteProfileEditUnsent() calls.
    const std::string& token = login.token;
    const CloudResult r =
        co_await CloudApi::updateProfile(token, bio, intro, nick, statusMode, statusText);
    // Gone with the store, or another login since: the answer is not this one's to apply.
    if (!store || !store->session().isCurrent(login)) co_return;
    if (!r.ok()) {
      // Saved here but not on the service: say so, and keep the edit from being reverted
      // by the next refresh.
      store->session().noteProfileEditUnsent(token, true);
      if (self && self->_shown()) {
        self->_busy = false;
        self->_setError(r.error);
      }
      co_return;
    }
    store->session().noteProfileEditUnsent(token, false);
    // A dialog closed meanwhile has given up on the answer: its review state waits for
    // the next account refresh.
    if (!self) co_return;
    // An answer without bio_status, or with null, leaves the stored review state alone. Otherwise
    // the state and the pending text are stored, which refresh() and the next opening of the
    // dialog read, and that needs a second save.
    if (r.data().contains("bio_status") && !r.data()["bio_status"].is_null()) {
      store->changeConfig([&](AppConfig& edited) {
        edited.bioPendingText = r.text("bio_pending", "");
        edited.bioStatus = r.text("bio_status", "");
      });
      if (!co_await _saveOrReport(store, self)) co_return;
    }
  }
  // Also the end for a signed-out user, whose edit was stored locally. The true becomes the result
  // of showProfileDialog().
  if (self) self->_close(true);
}

void ProfileDialog::_copyId() {
  const QString id = q(_store.config.cloudId);
  // Without an ID the clipboard keeps what it had.
  if (id.isEmpty()) return;
  QApplication::clipboard()->setText(id);
  if (_shown()) showSnackBar(this, QStringLiteral("ID 已复制"), 2000);
}

// ---------------------------------------------------------------- opening

QCoro::Task<bool> showProfileDialog(QPointer<QWidget> context, OdrixEngine* engine,
                                    OdrixStore& store) {
  // The context may have been destroyed before the coroutine starts, in which case nothing is
  // built. The store is used here only before the wait, to construct the content.
  if (!context) co_return false;
  ImeRequest ime(guardOf(engine));
  auto* content = new ProfileDialog(store);
  SafeAlertDialog* dialog = content->frame();
  QWidget* over = context;
  const std::optional<bool> result = co_await showSafeDialog<bool>(over, dialog);
  ime.release();
  // A dialog dismissed without a value counts as false.
  co_return result.value_or(false);
}
