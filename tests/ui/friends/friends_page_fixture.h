// The friends page against the fake service: a store on a temporary folder signed in as
// "me", two more accounts, the page's timers on a manual clock and a window visibility the
// test switches.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "data/store.h"
#include "manual_timers.h"
#include "support/fake_cloud_service.h"
#include "support/run_task.h"
#include "support/spin_until.h"
#include "ui/cloud/friends_page.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/widget_test_app.h"

class FriendsPageTest : public ::testing::Test {
 protected:
  static constexpr const char* kMe = "AAAA-BBBB";
  static constexpr const char* kAnn = "CCCC-DDDD";
  static constexpr const char* kBob = "EEEE-FFFF";

  void SetUp() override {
    ensureWidgetApp();
    ASSERT_TRUE(tmp_.isValid());
    auto out = runTask(OdrixStore::open(tmp_.filePath("data"), {}));
    ASSERT_TRUE(out.ok()) << out.what();
    store = std::move(*out.value);
    ASSERT_TRUE(cloud.start());
    cloud.addAccount("me", "pw", kMe).nickname = "我自己";
    cloud.addAccount("ann", "pw", kAnn).nickname = "Ann";
    cloud.addAccount("bob", "pw", kBob).nickname = "Bob";
    token = cloud.signIn(kMe);
    store->config.cloudEnabled = true;
    store->config.cloudToken = token;
    store->config.cloudId = kMe;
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
  bool settle() {
    return spinUntil([this] { return page && !page->poller().running() && !page->busy(); });
  }
  int requestsTo(const QString& path) const { return int(cloud.requestsTo(path).size()); }
  QString snack() const { return currentSnackBarText(page.get()); }

  QTemporaryDir tmp_;
  std::unique_ptr<OdrixStore> store;
  FakeCloudService cloud;
  std::string token;
  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  std::function<void(bool)> visibility;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<FriendsPage> page;
};
