/*
 * Builds a column of switches, each showing one boolean of AppConfig. Most write their flag
 * directly with _set(), and refresh() copies the flags back into the rows. The cloud switch goes
 * through _toggleCloud(), since turning it on may need a sign-in first; setDialogs() has to supply
 * the dialogs for that.
 */
#include "ui/settings/settings_startup_card.h"

#include <QPointer>
#include <exception>

#include "data/cloud.h"
#include "data/store.h"
#include "ui/settings/settings_card_kit.h"
#include "ui/settings/settings_parts.h"
#include "ui/settings/settings_platform.h"

using namespace settings_parts;

SettingsStartupCard::SettingsStartupCard(OdrixStore* store, std::function<void()> refreshPage)
    : SettingsCard(QString::fromUtf8("启动与托盘"),
                   QString::fromUtf8("这软件的价值在于\"一直在后台默默记\"，所以托盘默认开启"),
                   store, std::move(refreshPage)) {
  auto* card = this;
  // Rows appear in the order of the calls below. The gap goes in only when the body already holds
  // something.
  auto add = [&](const char* icon, const QString& title, const QString& subtitle,
                 std::function<void(bool)> onChanged) {
    auto* row =
        new SwitchRow(QString::fromLatin1(icon), title, subtitle, std::move(onChanged), card);
    if (card->body()->count() > 0) card->body()->addSpacing(14);
    card->body()->addWidget(row);
    return row;
  };
  _trayRow = add("dock", QString::fromUtf8("托盘常驻"),
                 QString::fromUtf8("关闭主窗口后继续在后台记录，托盘留一个图标"),
                 [this](bool v) { _set(&AppConfig::trayEnabled, v); });
  _autostartRow = add("power", QString::fromUtf8("开机自动启动"),
                      QString::fromUtf8("登录 Windows 后自动在后台开始记录，默认关闭"),
                      [this](bool v) { _set(&AppConfig::autostart, v); });
  _keyStatsRow = add("keyboard", QString::fromUtf8("按键统计"),
                     QString::fromUtf8("只统计每个键按下的次数，不记顺序和内容，默认关闭"),
                     [this](bool v) { _set(&AppConfig::keyStatsEnabled, v); });
  _geocodeRow = add("map_pin", QString::fromUtf8("在线查询目的地距离"),
                    QString::fromUtf8("旅程页「自定义目的地」的搜索功能。查询时只把地名文本发给 "
                                      "OpenStreetMap，不发送其他任何内容，默认关闭"),
                    [this](bool v) { _set(&AppConfig::geocodeEnabled, v); });
  _cloudRow =
      add("cloud", QString::fromUtf8("云功能"),
          QString::fromUtf8("参与排行榜、数据云端存储，不会侵扰用户隐私；首次引导时也会询问。"
                            "关闭即完全离线，重新打开无需重新登录"),
          [this](bool v) { _toggleCloud(v); });
  _overlayRow =
      add("pin", QString::fromUtf8("桌面悬浮窗"),
          QString::fromUtf8("常驻桌面前台的迷你胶囊，随时瞟一眼今日里程与目标进度；左键打开主界面，"
                            "拖动改位置，右键菜单可隐藏"),
          [this](bool v) { _set(&AppConfig::overlayEnabled, v); });
  _clickThroughRow = add(
      "eye_off", QString::fromUtf8("鼠标穿透"),
      QString::fromUtf8("开启后悬浮窗对鼠标完全透明，不挡任何操作；想再调整它请回到这里或托盘菜单"),
      [this](bool v) { _set(&AppConfig::overlayClickThrough, v); });
}

void SettingsStartupCard::refresh() {
  const AppConfig& c = _store->config;
  _trayRow->setValue(c.trayEnabled);
  _autostartRow->setValue(c.autostart);
  _keyStatsRow->setValue(c.keyStatsEnabled);
  _geocodeRow->setValue(c.geocodeEnabled);
  _cloudRow->setValue(c.cloudEnabled);
  _overlayRow->setValue(c.overlayEnabled);
  _clickThroughRow->setValue(c.overlayClickThrough);
  // Hiding the row leaves the stored click-through flag as it was, so it shows again with the
  // overlay.
  _clickThroughRow->setVisible(c.overlayEnabled);
}

// Turning off needs no sign-in. Turning on writes the flag only when the user is signed in already
// or the dialog reports success.
QCoro::Task<void> SettingsStartupCard::_toggleCloud(bool value) {
  QPointer<SettingsStartupCard> self(this);
  try {
    if (value) {
      if (!isSignedIn(_store->config)) {
        // These copies live in the coroutine's frame and can still be tested after the await, when
        // the card and its members may be gone.
        const Guarded<AppDialogs> dialogs = _dialogs;
        const StoreGuard store = guardOf(_store);
        bool ok = false;
        // Without dialogs ok stays false, which ends the same way as a declined sign-in.
        if (dialogs) ok = co_await dialogs->signIn(false);
        if (!self || !store) co_return;
        if (!ok) {
          // The config was not changed, so a refresh sets the switch back to the stored value.
          _refreshPage();
          co_return;
        }
      }
      _store->setConfig(&AppConfig::cloudPromptDismissed, false);
      _set(&AppConfig::cloudEnabled, true);
    } else {
      _set(&AppConfig::cloudEnabled, false);
    }
  } catch (const std::exception& e) {
    // The switch's handler drops the task, so nobody would receive the exception. Only the message
    // is used here, as the card may no longer exist.
    qDebug("[云端] %s", e.what());
  }
}
