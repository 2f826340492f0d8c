// The fixture of the screens that sign in: a store on a temporary folder and the fake cloud
// service; and, for the shell and its dialogs, an account to sign in with and the program's
// ways out (file dialogs, file manager, browser) stopped.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <optional>

#include "data/cloud.h"
#include "data/store.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/run_task.h"
#include "support/spin_until.h"
#include "support/ui_app.h"
#include "ui/open_external_link.h"
#include "ui/settings/settings_platform.h"
#include "ui/shell/cloud_hooks.h"

// A store on a temporary folder, its device id set, and the fake cloud service started.
class CloudScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiApp();
    ASSERT_TRUE(_cloud.start());
    auto opened = runTask(OdrixStore::open(_dir.path()));
    ASSERT_TRUE(opened.ok()) << opened.what();
    _store = std::move(*opened.value);
    fixtureConfig(*_store).deviceId = "dev-1";
  }
  void TearDown() override { CloudApi::resetEndpoint(); }

  FakeCloudService _cloud;
  QTemporaryDir _dir;
  std::unique_ptr<OdrixStore> _store;
};

// The shell's screens and dialogs, signed out until signIn(): the account "anna" on the
// service, the placeholder cloud hooks, and nothing a screen presses reaches a file dialog,
// the file manager or the browser. The screen under test is _screen, closed first.
class SignedInScreenTest : public CloudScreenTest {
 protected:
  void SetUp() override {
    CloudScreenTest::SetUp();
    if (HasFatalFailure()) return;
    // The service answers the nickname signIn() keeps, so that no pull renames the account
    // while a test looks at it.
    _cloud.addAccount("anna", "password1", "ANNA-2345").nickname = "小明";
    shellCloudHooks() = placeholderCloudHooks();
    SettingsPlatform& p = SettingsPlatform::current();
    p.chooseFolder = [](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
      co_return std::nullopt;
    };
    p.chooseSaveFile = [](QWidget*, QString) -> QCoro::Task<std::optional<QString>> {
      co_return std::nullopt;
    };
    p.chooseOpenFile = [](QWidget*) -> QCoro::Task<std::optional<QString>> {
      co_return std::nullopt;
    };
    p.chooseAvatarFile = [](QWidget*) -> QCoro::Task<std::optional<QString>> {
      co_return std::nullopt;
    };
    p.openFolder = [](const QString&) -> std::optional<QString> { return std::nullopt; };
    p.shareFile = [](const QString&, const QString&, const QString&) { return false; };
    p.openPrivacyPolicy = [](QWidget*) {};
    setExternalLinkOpenerForTesting([](const QUrl&) { return true; });
  }
  void TearDown() override {
    _screen.reset();
    spinRounds();
    SettingsPlatform::current() = SettingsPlatform::defaults();
    setExternalLinkOpenerForTesting({});
    shellCloudHooks() = placeholderCloudHooks();
    CloudScreenTest::TearDown();
  }
  void signIn() {
    fixtureConfig(*_store).cloudToken = _cloud.signIn("ANNA-2345", "dev-1");
    fixtureConfig(*_store).cloudEnabled = true;
    fixtureConfig(*_store).cloudId = "ANNA-2345";
    fixtureConfig(*_store).cloudAccount = "anna";
    fixtureConfig(*_store).nickname = "小明";
  }

  std::unique_ptr<QWidget> _screen;
};
