// The friends page against the fake service: a store on a temporary folder signed in as
// "me", two more accounts, the page's timers on a manual clock and a window visibility the
// test switches. The test reads the page as a person does: the texts and controls shown,
// the friends list's rows, the chat's messages.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "data/store.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/manual_timers.h"
#include "support/run_task.h"
#include "support/spin_until.h"
#include "ui/cloud/chat_view.h"
#include "ui/cloud/friend_list.h"
#include "ui/cloud/friends_page.h"
#include "ui/cloud/friends_rows.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/segmented_selector_base.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/widget_test_app.h"

class FriendsPageTest : public ::testing::Test {
 protected:
  static constexpr const char* kMe = "AAAA-BBBB";
  static constexpr const char* kAnn = "CCCC-DDDD";
  static constexpr const char* kBob = "EEEE-FFFF";

  void SetUp() override {
    ensureWidgetApp();
    ASSERT_TRUE(_tmp.isValid());
    auto out = runTask(OdrixStore::open(_tmp.filePath("data"), {}));
    ASSERT_TRUE(out.ok()) << out.what();
    store = std::move(*out.value);
    ASSERT_TRUE(cloud.start());
    cloud.addAccount("me", "pw", kMe).nickname = "我自己";
    cloud.addAccount("ann", "pw", kAnn).nickname = "Ann";
    cloud.addAccount("bob", "pw", kBob).nickname = "Bob";
    token = cloud.signIn(kMe);
    fixtureConfig(*store).cloudEnabled = true;
    fixtureConfig(*store).cloudToken = token;
    fixtureConfig(*store).cloudId = kMe;
    window = std::make_unique<QWidget>();
    window->resize(1000, 700);
  }
  void TearDown() override {
    page.reset();
    window.reset();
    CloudApi::resetEndpoint();
  }

  FriendsPage& makePage() {
    FriendsPageOptions o;
    o.timers = timers;
    o.watchVisibility = [this](QObject*, std::function<void(bool)> onChange) {
      visibility = std::move(onChange);
      return true;
    };
    page.reset(new FriendsPage(store.get(), std::move(o), window.get()));
    page->resize(1000, 700);
    window->show();
    page->show();
    return *page;
  }

  // Until no refresh and no action runs.
  bool settle(int ms = 10000 * nimbrel::test::kDefaultWaitScale) {
    return spinUntil([this] { return page && !page->poller().running() && !busy(); }, ms);
  }
  // An action runs: the page's action buttons are off meanwhile.
  bool busy() const { return !button("发送请求", false)->isEnabled(); }

  // Every text shown, top to bottom: labels, buttons, and the friends list's names and
  // status lines.
  static void collect(const QWidget* w, QStringList& out) {
    for (QObject* o : w->children()) {
      auto* child = qobject_cast<QWidget*>(o);
      if (!child || child->isHidden()) continue;
      if (auto* f = qobject_cast<friends::FriendList*>(child)) {
        for (int i = 0; i < f->model()->rowCount(); ++i) {
          out << f->rowName(i);
          if (!f->rowStatus(i).isEmpty()) out << f->rowStatus(i);
        }
        continue;
      }
      if (auto* l = qobject_cast<ElidedLabel*>(child)) {
        if (!l->text().isEmpty()) out << l->text();
      } else if (auto* b = qobject_cast<QAbstractButton*>(child)) {
        if (!qobject_cast<QLineEdit*>(child) && !b->text().isEmpty()) out << b->text();
      }
      collect(child, out);
    }
  }
  QStringList shown(const QWidget* root = nullptr) const {
    QStringList out;
    collect(root ? root : page.get(), out);
    return out;
  }
  bool shows(const QString& text) const { return shown().contains(text); }
  // The count after a heading ("我的好友 3").
  QString countAfter(const QString& heading) const {
    for (auto* l : page->findChildren<ElidedLabel*>())
      if (l->text() == heading) {
        const QStringList row = shown(l->parentWidget());
        return row.size() > 1 ? row[1] : QString();
      }
    return {};
  }

  // A button by its text; shownOnly: only one a person can see now.
  QAbstractButton* button(const QString& text, bool shownOnly = true,
                          const QWidget* under = nullptr) const {
    for (auto* b : (under ? under : page.get())->findChildren<QAbstractButton*>())
      if (b->text() == text && (!shownOnly || b->isVisibleTo(page.get()))) return b;
    return nullptr;
  }
  QLineEdit* field(const char* name) const { return page->findChild<QLineEdit*>(name); }
  bool showsInactiveCard() const {
    return page->findChild<QWidget*>("friendsInactiveCard")->isVisibleTo(page.get());
  }
  bool showsSpinner() const { return page->findChild<Spinner*>()->isVisibleTo(page.get()); }
  // The chosen tab, and choosing one as a tap on it does.
  int tab() const { return page->findChild<SegmentedSelectorBase*>()->selectedIndex(); }
  void chooseTab(int i) { page->findChild<SegmentedSelectorBase*>()->segment(i)->click(); }
  friends::FriendList* friendList() const { return page->findChild<friends::FriendList*>(); }
  int friendCount() const { return friendList()->model()->rowCount(); }
  template <typename Row>
  std::vector<Row*> rows() const {
    std::vector<Row*> out;
    for (Row* r : page->findChildren<Row*>()) out.push_back(r);
    return out;
  }
  // The open conversation's peer as its header shows it on the messages tab, or "" with
  // none open.
  QString chatName() const {
    auto* header = page->findChild<friends::ChatHeader*>();
    QWidget* open = header->parentWidget();
    if (!open->isVisibleTo(open->parentWidget())) return {};
    const QStringList texts = shown(header);
    return texts.isEmpty() ? QString() : texts[0];
  }
  ChatView* chat() const { return page->findChild<ChatView*>(); }
  int messageCount() const { return chat()->model()->rowCount(); }
  bool mine(int row) const {
    return chat()->model()->index(row, 0).data(ChatModel::MineRole).toBool();
  }
  QString messageText(int row) const { return chat()->model()->index(row, 0).data().toString(); }
  int requestsTo(const QString& path) const { return int(cloud.requestsTo(path).size()); }
  QString snack() const { return currentSnackBarText(page.get()); }

  QTemporaryDir _tmp;
  std::unique_ptr<OdrixStore> store;
  FakeCloudService cloud;
  std::string token;
  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  std::function<void(bool)> visibility;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<FriendsPage> page;
};
