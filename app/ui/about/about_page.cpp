/*
 * Builds a tab selector, a flash line and a stack of views, and redraws them from a few view-state
 * fields. Click handlers and coroutines change those fields and then call refresh(), which brings
 * the shown view, the frame cards and the flash line into line with them. What covers the window
 * is built in the constructor; the rest follows after the first paint, or sooner when something
 * asks for it. Answers from the cloud are applied after a check that page and store still exist
 * and that the login which sent the request is still current.
 */
#include "ui/about/about_page.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "data/app_links.h"
#include "data/cloud.h"
#include "data/cloud_session.h"
#include "data/store.h"
#include "theme/theme.h"
#include "ui/about/about_blocks.h"
#include "ui/about/about_log.h"
#include "ui/about/frame_card.h"
#include "ui/about/persona_calls.h"
#include "ui/about/sponsor_card.h"
#include "ui/about/wrap_row.h"
#include "ui/first_run/privacy_policy_page.h"
#include "ui/open_external_link.h"
#include "ui/widgets/after_first_paint.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/role_label.h"
#include "ui/widgets/segmented_selector.h"
#include "ui/widgets/tint_box.h"

using namespace about_blocks;

namespace {

// The about tab's blocks go in before the column's closing stretch.
QWidget* addBlock(QVBoxLayout* v, QWidget* w, Qt::Alignment align = {}) {
  // With 4 items in the column the closing stretch has index 3, so the widget is inserted at 3 and
  // the stretch moves to 4.
  v->insertWidget(v->count() - 1, w, 0, align);
  return w;
}
void addRoom(QVBoxLayout* v, int px) { v->insertSpacing(v->count() - 1, px); }

}  // namespace

AboutPage::AboutPage(OdrixStore* store, QWidget* parent) : QWidget(parent), _store(store) {
  setObjectName(QStringLiteral("aboutPage"));
  opener = [](QString address) { return openExternalLink(std::move(address)); };
  policyOpener = [](QWidget* context) { return PrivacyPolicyPage::open(context); };
  _build();
  // Has to follow _build(), because it uses the selector, the stack and the flash widgets without
  // null checks. With tab 0 and the library closed it does not force the deferred views to be
  // built.
  refresh();
  // The returned task is dropped. The coroutine catches its own failures, so nothing has to await
  // it.
  _loadPersonaSafely();
}

AboutPage::~AboutPage() {
  // The timer is a child of the page and is deleted with it, so it is only stopped here.
  if (_flashTimer) _flashTimer->stop();
}

void AboutPage::_build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 20, 0, 0);
  outer->setSpacing(0);

  _tabSelector = new SegmentedSelector<int>(
      {{0, QStringLiteral("关于我们")}, {1, QStringLiteral("个性")}}, 0,
      [this](int tab) { _selectTab(tab); }, this);
  auto* tabs = new QHBoxLayout;
  tabs->addStretch(1);
  tabs->addWidget(_tabSelector);
  tabs->addStretch(1);
  outer->addLayout(tabs);

  // The flash line: its room grows and shrinks over 160 ms.
  _flashBox = new QWidget(this);
  _flashBox->setObjectName(QStringLiteral("flashLine"));
  auto* flashRow = new QHBoxLayout(_flashBox);
  flashRow->setContentsMargins(0, 10, 0, 0);
  flashRow->addStretch(1);
  _flashPill = new TintBox({&AppColors::accent, 0.12}, {&AppColors::accent, 0}, 14, _flashBox);
  auto* pillRow = new QHBoxLayout(_flashPill);
  pillRow->setContentsMargins(14, 6, 14, 6);
  _flashLabel = new RoleLabel(QString(), {appFont(12), &AppColors::accent}, _flashPill);
  pillRow->addWidget(_flashLabel);
  flashRow->addWidget(_flashPill);
  flashRow->addStretch(1);
  // The maximum height doubles as the animation's position: 0 is collapsed, and _showFlash() reads
  // it back to continue from wherever the last run got.
  _flashBox->setMaximumHeight(0);
  _flashBox->hide();
  _flashAnim = new QVariantAnimation(this);
  _flashAnim->setDuration(kFlashFadeMs);
  _flashAnim->setEasingCurve(QEasingCurve::InOutCubic);
  connect(_flashAnim, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { _flashBox->setMaximumHeight(v.toInt()); });
  connect(_flashAnim, &QVariantAnimation::finished, this, [this] {
    // Reaching the end of a growth also lands here. Text is set then, so the box stays; only a
    // finished collapse hides it.
    if (!_flashText) _flashBox->hide();
  });
  outer->addWidget(_flashBox);
  outer->addSpacing(12);

  _stack = new QStackedWidget(this);
  _aboutTab = _about();
  _stack->addWidget(_aboutTab);
  outer->addWidget(_stack, 1);
  afterFirstPaint(this, [this] { _buildRest(); });
}

void AboutPage::_buildRest() {
  // The after-paint hook, refresh() and _complete() can each get here first. The flag is set
  // before anything is built because the refresh() at the end calls back into this method when
  // another view is selected, and that call must return at once.
  if (_restBuilt) return;
  _restBuilt = true;
  // Right behind what is built in the focus chain, as if built with it.
  QWidget* last = lastFocusableIn(_aboutTab);
  // Each block goes in before the column's stretch and is chained behind the previous one, so
  // running the blocks in another order would change both the layout and the Tab order.
  for (const auto& block : _aboutRest) last = chainAfter(last, block());
  _aboutRest.clear();
  // The bar was forced on while blocks were still missing; the full column can now decide. The
  // cast holds because _about() returns the QScrollArea it creates.
  static_cast<QScrollArea*>(_aboutTab)->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  _personaTab = _persona();
  _libraryView = _library();
  _stack->addWidget(_personaTab);
  _stack->addWidget(_libraryView);
  last = chainAfter(last, _personaTab);
  chainAfter(last, _libraryView);
  // The cloud's answer may have arrived before the frame cards existed. New cards start locked and
  // without an account, and this call gives them the state held by the page.
  refresh();
}

const AboutPage& AboutPage::_complete() const {
  // Lets the const getters build the deferred views on demand. The cast requires that the page
  // object itself is not declared const.
  const_cast<AboutPage*>(this)->_buildRest();
  return *this;
}

// Opener and address are coroutine parameters, not captures. Parameters are copied into the
// coroutine frame and last until it ends, while captures would die with the temporary lambda at
// the end of the statement. The call also uses nothing of the page once started.
void AboutPage::_link(const QString& address) {
  // The result is ignored: nothing is shown when the system cannot open it.
  [](std::function<QCoro::Task<bool>(QString)> open, QString address) -> QCoro::Task<void> {
    try {
      // An empty opener just ends the coroutine. Exceptions stop here because the task is dropped
      // and no caller could catch them.
      if (open) co_await open(address);
    } catch (...) {
    }
  }(opener, address);
}

QWidget* AboutPage::_contact(QWidget* parent) {
  auto* card = new AppCard(QMargins(18, 16, 18, 16), false, parent);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(new IconView(QStringLiteral("mail_outline"), 16, &AppColors::accent, card));
  head->addWidget(
      new RoleLabel(QStringLiteral("联系我们"), {appFont(13.5, QFont::DemiBold)}, card));
  head->addStretch(1);
  card->contentLayout()->addLayout(head);
  card->contentLayout()->addSpacing(10);
  // A local copy that the click handler captures by value, since the handler outlives this
  // function.
  const QString address = AppLinks::contactEmail();
  card->contentLayout()->addWidget(new MailLink(
      address, [this, address] { _link(QStringLiteral("mailto:") + address); }, card));
  card->contentLayout()->addSpacing(8);
  card->contentLayout()->addWidget(paragraph(
      QStringLiteral(
          "可以反馈 bug、建议，也可以附带赞助相关内容，我们会在第一时间提供回信甚至是福利。"),
      12.5, card, 1.65));
  return card;
}

QWidget* AboutPage::_about() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("aboutTab"));
  QVBoxLayout* v = centredColumn(scroll, QMargins(28, 8, 28, 32));
  // The stretch has to be in the column first: addBlock() and addRoom() insert in front of the
  // last item.
  v->addStretch(1);
  _aboutHead(v);
  const std::vector<std::function<QWidget*()>> blocks = _aboutCards(v);

  // Blocks until the window's height is covered, the column measured at no more than its
  // width (so no taller than laid out): the first frame shows only built blocks.
  const QWidget* frame = window();
  // The window is measured during construction, so the parent should be passed to the constructor;
  // without one, window() is the page itself and its default size counts.
  const int width = std::min(frame->width(), kAboutColumnWidth);
  size_t built = 0;
  // Stops at the first block that makes the column at least as tall as the window. For example, in
  // a 700 px window with a 260 px head and blocks adding 200 px each, three are built: 260, 460
  // and 660 are too short, 860 is not. Wrapped text grows taller as it gets narrower, which is why
  // the height is asked for a width where the layout supports it.
  while (built < blocks.size() &&
         (v->hasHeightForWidth() ? v->heightForWidth(width) : v->sizeHint().height()) <
             frame->height())
    blocks[built++]();
  // Blocks from index built onwards are kept without being run. If all were needed, the range is
  // empty and the scroll bar policy stays as it was.
  _aboutRest.assign(blocks.begin() + std::ptrdiff_t(built), blocks.end());
  // The scroll bar the whole tab has, from the first frame.
  if (!_aboutRest.empty()) scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return scroll;
}

void AboutPage::_aboutHead(QVBoxLayout* v) {
  QWidget* col = v->parentWidget();
  addRoom(v, 12);
  addBlock(v, new LogoTile(col), Qt::AlignHCenter);
  addRoom(v, 10);
  auto* name = new RoleLabel(QStringLiteral("Nimbrel"), {appFont(24, QFont::Bold)}, col);
  QFont nameFont = name->font();
  nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  name->setFont(nameFont);
  name->setAlignment(Qt::AlignHCenter);
  addBlock(v, name);
  auto* version = new RoleLabel(QStringLiteral("v") + QLatin1String(kVersion),
                                {appFont(12), &AppColors::textMuted}, col);
  QFont versionFont = version->font();
  versionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  version->setFont(versionFont);
  version->setAlignment(Qt::AlignHCenter);
  addBlock(v, version);
  auto* tagline = paragraph(
      QStringLiteral("把你移动鼠标和键盘的每一段距离，\n累积成属于你的里程。"), 13, col, 1.7);
  tagline->setAlignment(Qt::AlignHCenter);
  addBlock(v, tagline);
  addRoom(v, 6);
}

std::vector<std::function<QWidget*()>> AboutPage::_aboutCards(QVBoxLayout* v) {
  QWidget* col = v->parentWidget();
  // The section is created with the column as its parent and moves into the card here, which then
  // owns it.
  const auto card = [col](QWidget* content) {
    auto* c = new AppCard(QMargins(18, 16, 18, 16), false, col);
    content->setParent(c);
    c->contentLayout()->addWidget(content);
    return c;
  };
  std::vector<std::function<QWidget*()>> blocks;
  // These lambdas may run after this function has returned, so they copy the pointers and the card
  // helper instead of referring to locals. The widgets they point to last as long as the tab.
  blocks.push_back([=, this] {
    return addBlock(
        v, card(aboutSection(
               QStringLiteral("route_outlined"),
               {QStringLiteral("Nimbrel在后台安静地记录鼠标和键盘的移动距离，换算成里程——设一个每"
                               "日目标，看历史趋势，和排行榜上的其他人比比谁走得远。")},
               QStringLiteral("这是什么"), col)));
  });
  blocks.push_back([=, this] {
    return addBlock(
        v,
        card(aboutSection(
            QStringLiteral("shield_outlined"),
            {QStringLiteral("本地采集的数据默认只存在这台电脑上，只有你可以打开查看、导出或删除。"),
             QStringLiteral("记录的内容只有两类汇总量：移动的距离，以及滚动/"
                            "点击的次数；不采集触摸坐标、不记录滑动轨迹、不读取屏幕内容与文本。"),
             QStringLiteral("云功能（排行榜、好友、私信）需要你自愿登录云账号才会启用。"),
             QStringLiteral("登录后也只上传每日汇总和你的资料，不上传任何具体操作内容。")},
            QStringLiteral("数据与隐私"), col, true)));
  });
  blocks.push_back([=, this] { return addBlock(v, _policyCard(col)); });
  blocks.push_back([=, this] {
    return addBlock(
        v,
        card(aboutSection(
            QStringLiteral("block"),
            {QStringLiteral("不记录你点了什么、打了什么字。"),
             QStringLiteral("默认不记录按键；开启按键统计后只统计每个键的次数，不记顺序和内容。"),
             QStringLiteral("没有广告，没有捆绑。")},
            QStringLiteral("不做什么"), col, true)));
  });
  blocks.push_back([=, this] { return addBlock(v, _contact(col)); });
  blocks.push_back([=, this] {
    _sponsor = new SponsorCard(col);
    // The page's opener is read when a link is clicked, so one assigned after the card was built
    // is still used. The local copy keeps the function alive across the await even if the member
    // is replaced meanwhile. An empty opener counts as not opened.
    _sponsor->opener = [this](QString address) -> QCoro::Task<bool> {
      auto open = opener;
      co_return open ? co_await open(std::move(address)) : false;
    };
    addRoom(v, -14);  // the card keeps its own room above and below
    addBlock(v, _sponsor);
    addRoom(v, -14);
    return _sponsor;
  });
  blocks.push_back([=] {
    auto* footer =
        new RoleLabel(QStringLiteral("Nimbrel · v%1 · Windows").arg(QLatin1String(kVersion)),
                      {appFont(11), &AppColors::textMuted}, col);
    footer->setAlignment(Qt::AlignHCenter);
    return addBlock(v, footer);
  });
  return blocks;
}

QWidget* AboutPage::_policyCard(QWidget* col) {
  auto* policy = new AppCard(QMargins(18, 16, 18, 16), false, col);
  policy->contentLayout()->addWidget(aboutSection(
      QStringLiteral("privacy_tip_outlined"),
      {QStringLiteral(
          "v1.3 · 生效日期 2026-11-08。首次启动时需阅读并同意；政策改版后会再次征求同意。")},
      QStringLiteral("隐私政策"), policy));
  policy->contentLayout()->addSpacing(12);
  auto* buttons = new WrapRow(10, policy);
  auto* read = new AppButton(QStringLiteral("阅读完整政策"), AppButton::Kind::outlined,
                             &AppButton::Look::compact);
  read->setSign(PaintedIcon::shared(QStringLiteral("description_outlined")));
  auto* online = new AppButton(QStringLiteral("官网在线版"), AppButton::Kind::outlined,
                               &AppButton::Look::compact);
  online->setSign(PaintedIcon::shared(QStringLiteral("open_in_new")));
  // Parameters instead of captures, for the same reason as in _link(). The page is passed as a
  // QPointer, which reads null once the page is deleted, and the opener's copy lives in the
  // coroutine frame until the awaited task ends.
  connect(read, &QPushButton::clicked, this, [this] {
    [](std::function<QCoro::Task<void>(QWidget*)> open,
       QPointer<AboutPage> page) -> QCoro::Task<void> {
      try {
        if (open && page) co_await open(page);
      } catch (...) {
      }
    }(policyOpener, this);
  });
  connect(online, &QPushButton::clicked, this, [this] { _link(AppLinks::privacyPolicyUrl()); });
  buttons->addWidget(read);
  buttons->addWidget(online);
  policy->contentLayout()->addWidget(buttons);
  return policy;
}

QWidget* AboutPage::_loginHint(QWidget* parent) {
  auto* box = new TintBox({&AppColors::accent, 0.08}, {&AppColors::accent, 0}, 10, parent);
  box->setObjectName(QStringLiteral("loginHint"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(8);
  row->addWidget(new IconView(QStringLiteral("info_outline"), 16, &AppColors::accent, box), 0,
                 Qt::AlignTop);
  row->addWidget(
      paragraph(QStringLiteral("登录云账号后参与个性装扮——解锁记录保存在云端，换设备也认。"), 12,
                box, 1.5),
      1);
  return box;
}

QWidget* AboutPage::_persona() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("personaTab"));
  QVBoxLayout* v = centredColumn(scroll, QMargins(28, 8, 28, 32));
  QWidget* col = v->parentWidget();
  // Kept in a field so refresh() can hide the hint while a cloud login is active. It stays null
  // until the deferred build, hence the null check there.
  _loginHintBox = _loginHint(col);
  v->addWidget(_loginHintBox);

  auto* checkIn = new AppCard(QMargins(16, 14, 16, 14), false, col);
  checkIn->contentLayout()->addWidget(aboutEntry(QStringLiteral("calendar_today_outlined"),
                                                 QStringLiteral("每日打卡，记录你的坚持——敬请期待"),
                                                 QStringLiteral("签到"), checkIn));
  v->addWidget(checkIn);

  auto* library = new TapCard([this] { _setLibraryOpen(true); }, col);
  library->setObjectName(QStringLiteral("libraryEntry"));
  library->setAccessibleName(QStringLiteral("个性库"));
  library->contentLayout()->addWidget(aboutEntry(
      QStringLiteral("palette_outlined"), QStringLiteral("头像框、气泡、头衔，装扮你的里程生活"),
      QStringLiteral("个性库"), library,
      new IconView(QStringLiteral("chevron_right"), 18, &AppColors::textMuted)));
  _libraryEntry = library;
  v->addWidget(library);

  auto* events = new AppCard(QMargins(16, 14, 16, 14), false, col);
  events->contentLayout()->addWidget(aboutEntry(QStringLiteral("celebration_outlined"),
                                                QStringLiteral("限时活动与专属奖励，敬请期待"),
                                                QStringLiteral("活动"), events));
  v->addWidget(events);
  v->addStretch(1);
  return scroll;
}

QWidget* AboutPage::_groupTitle(const QString& text, QWidget* parent) {
  return new RoleLabel(text, {appFont(13.5, QFont::DemiBold)}, parent);
}

QWidget* AboutPage::_comingBox(const QString& text, QWidget* parent) {
  auto* box = new TintBox({&AppColors::card, 0.5}, {&AppColors::track}, 12, parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(14, 18, 14, 18);
  auto* label = new RoleLabel(text, {appFont(12), &AppColors::textMuted}, box);
  label->setAlignment(Qt::AlignCenter);
  row->addWidget(label);
  return box;
}

// The header sits outside the scroll area, so the back button stays in place while the frames
// scroll.
QWidget* AboutPage::_library() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("frameLibrary"));
  auto* v = new QVBoxLayout(view);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(20, 0, 20, 0);
  header->setSpacing(8);
  AppButton::Look backLook = AppButton::Look::compact(AppButton::Kind::text);
  backLook.fontPx = 12.5;
  auto* back = new AppButton(QStringLiteral("返回"), AppButton::Kind::text, backLook, view);
  back->setSign(PaintedIcon::shared(QStringLiteral("arrow_back")));
  connect(back, &QPushButton::clicked, this, [this] { _setLibraryOpen(false); });
  header->addWidget(back);
  header->addWidget(new RoleLabel(QStringLiteral("个性库"), {appFont(17, QFont::Bold)}, view));
  header->addStretch(1);
  v->addLayout(header);

  auto* scroll = new QScrollArea(view);
  QVBoxLayout* col = centredColumn(scroll, QMargins(28, 8, 28, 32));
  QWidget* c = col->parentWidget();
  col->addWidget(_groupTitle(QStringLiteral("头像框"), c));
  auto* frames = new WrapRow(14, c);
  for (const FrameDef& d : shippedFrames()) {
    // The definition is copied into the handler, which outlives the loop variable. The cards are
    // also collected in _frameCards, through which refresh() updates them.
    auto* card = new FrameCard(d, [this, d] { _toggleWearSafely(d); });
    frames->addWidget(card);
    _frameCards << card;
  }
  col->addWidget(frames);
  col->addSpacing(8);
  col->addWidget(_groupTitle(QStringLiteral("气泡"), c));
  col->addWidget(_comingBox(QStringLiteral("聊天气泡装扮，敬请期待"), c));
  col->addSpacing(8);
  col->addWidget(_groupTitle(QStringLiteral("头衔"), c));
  col->addWidget(_comingBox(QStringLiteral("专属头衔标识，敬请期待"), c));
  col->addStretch(1);
  v->addWidget(scroll, 1);
  return view;
}

QWidget* AboutPage::shownContent() const { return _stack->currentWidget(); }

void AboutPage::_selectTab(int tab) {
  _tab = tab;
  // An open library takes precedence over the tab in refresh(), so it has to be closed for the
  // chosen tab to appear.
  _libraryOpen = false;
  refresh();
}

void AboutPage::_setLibraryOpen(bool open) {
  // _tab is left alone, so closing the library returns to the tab it was opened from.
  _libraryOpen = open;
  refresh();
}

void AboutPage::refresh() {
  // The other views are built before they show.
  if (_tab != 0 || _libraryOpen) _buildRest();
  _tabSelector->setSelected(_tab);
  _stack->setCurrentWidget(_libraryOpen ? _libraryView : _tab == 1 ? _personaTab : _aboutTab);

  const AppConfig& config = _store->config;
  const bool active = cloudActive(config);
  if (_loginHintBox) _loginHintBox->setVisible(!active);
  // The list is empty until the library has been built, and the loop then does nothing.
  for (FrameCard* card : _frameCards) {
    const bool unlocked = _unlocked.contains(card->frame().id);
    // Clicking needs both an unlocked frame and an active cloud login. Without the login an
    // unlocked frame keeps its full-colour picture but takes no clicks.
    card->setState(unlocked, _wear == card->frame().id, active && unlocked);
    card->setAccount(QString::fromStdString(config.cloudId), config.avatarVersion,
                     QString::fromStdString(config.nickname));
  }
  _showFlash();
}

// Moves the flash line towards the state that _flashText asks for. Since each refresh() ends here,
// a call that finds the line in place or already on its way must change nothing.
void AboutPage::_showFlash() {
  const bool show = _flashText.has_value();
  // The text is set before the size hint is read, because the target height depends on it.
  if (show) _flashLabel->setPlainText(*_flashText);
  const int target = show ? _flashBox->sizeHint().height() : 0;
  // A hidden box counts as height 0 whatever its maximum. If a new line arrives while the old one
  // has collapsed to 20 of 36 px, the growth starts at 20 instead of jumping to 0.
  const int now = _flashBox->isHidden() ? 0 : _flashBox->maximumHeight();
  if (show) _flashBox->show();
  // The exit for an ordinary refresh(): with no text and the box hidden, both heights are 0.
  if (now == target && _flashAnim->state() != QAbstractAnimation::Running) {
    if (!show) _flashBox->hide();
    return;
  }
  // Already heading for this height; starting over would stretch the 160 ms with each further
  // refresh().
  if (_flashAnim->state() == QAbstractAnimation::Running &&
      _flashAnim->endValue().toInt() == target)
    return;
  _flashAnim->stop();
  _flashAnim->setStartValue(now);
  _flashAnim->setEndValue(target);
  _flashAnim->start();
}

void AboutPage::_flash(const QString& text) {
  // The old timer is dropped so that the new text gets its full 2400 ms instead of the remainder
  // of the previous line's time.
  if (_flashTimer) {
    _flashTimer->stop();
    _flashTimer->deleteLater();
  }
  _flashText = text;
  refresh();
  _flashTimer = new QTimer(this);
  _flashTimer->setSingleShot(true);
  _flashTimer->setInterval(kFlashMs);
  QTimer* timer = _flashTimer;
  connect(timer, &QTimer::timeout, this, [this, timer] {
    // Only the timer still stored in the field may clear the text, so a replaced timer cannot cut
    // a newer line short.
    if (_flashTimer != timer) return;
    _flashText.reset();
    // Cleared along with the deletion, so neither the next _flash() nor the destructor touches a
    // deleted timer.
    _flashTimer = nullptr;
    timer->deleteLater();
    refresh();
  });
  _flashTimer->start();
  // Emitted last, so a listener already finds the text set and flashTimer() running.
  emit flashShown(text);
}

// Asks for the unlocked and worn frames of the login that is current at the start, and does
// nothing without a store or an active login. Page and store can both disappear during the await,
// so no member may be touched after it until the check below has passed.
QCoro::Task<void> AboutPage::_loadPersona() {
  const StoreGuard store = guardOf(_store);
  if (!store || !cloudActive(store->config)) co_return;
  QPointer<AboutPage> self(this);
  const CloudSession::Call login = store->session().call();
  const std::optional<PersonaState> state = co_await fetchPersona(login.token);
  // Gone, or another login since: the answer is not the signed-in account's.
  if (!self || !state || !store || !store->session().isCurrent(login)) co_return;
  _unlocked = state->frames;
  _wear = state->wear;
  refresh();
  // Reaches config.json with the next save that writes the configuration.
  store->session().holdWornFrame(_wear.toStdString());
}

// Puts the frame on, or takes it off if it is the one worn. The service answers first, then the
// page changes, then the configuration is saved. Each await is followed by a check that the page
// still exists.
QCoro::Task<void> AboutPage::_toggleWear(FrameDef frame) {
  QPointer<AboutPage> self(this);
  const StoreGuard store = guardOf(_store);
  if (!store) co_return;
  // Settled before the await, because the fallback and the final message must reflect what was
  // asked for even if _wear changes meanwhile. With "a" worn, tapping "a" sends an empty id and
  // tapping "b" sends "b".
  const QString send = _wear == frame.id ? QString() : frame.id;
  const CloudSession::Call login = store->session().call();
  const WearAnswer r = co_await sendWearFrame(login.token, send.toStdString());
  if (!self || !store || !store->session().isCurrent(login)) co_return;
  // A refusal leaves _wear and the configuration untouched, and the line shows the service's own
  // message if there is one.
  if (!r.ok) {
    _flash(r.error.value_or(QStringLiteral("操作失败，稍后再试")));
    co_return;
  }
  // The worn id in the answer wins; the requested one stands in when the answer has none.
  _wear = r.wear.value_or(send);
  // The cards change before the save finishes, and a save that throws does not turn them back.
  refresh();
  store->setConfig(&AppConfig::frame, _wear.toStdString());
  co_await store->save();
  // The page may have gone during the save, and the flash line needs its widgets.
  if (!self) co_return;
  _flash((send.isEmpty() ? QStringLiteral("已取下「%1」") : QStringLiteral("已佩戴「%1」"))
             .arg(frame.title));
}

// Takes the frame by value, so the coroutine keeps its own copy after the click handler has
// returned. That handler drops the task, which is why exceptions have to end here.
QCoro::Task<void> AboutPage::_toggleWearSafely(FrameDef frame) {
  try {
    co_await _toggleWear(std::move(frame));
  } catch (const std::exception& e) {
    // A failed save ends the operation before the flash line.
    aboutLog(QStringLiteral("[关于] 佩戴头像框后保存失败：") + QString::fromUtf8(e.what()));
  } catch (...) {
    aboutLog(QStringLiteral("[关于] 佩戴头像框失败"));
  }
}

// If the fetch throws, _unlocked and _wear stay empty, so the cards remain locked and the failure
// shows up in the log alone.
QCoro::Task<void> AboutPage::_loadPersonaSafely() {
  try {
    co_await _loadPersona();
  } catch (...) {
    aboutLog(QStringLiteral("[关于] 读取个性装扮失败"));
  }
}
