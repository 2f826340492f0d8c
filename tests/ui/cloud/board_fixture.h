// A store on a temporary folder, the fake cloud service on 127.0.0.1 with three accounts,
// and a shown host window for the page and the dialogs it opens.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "core/format.h"
#include "data/json.h"
#include "support/config_door.h"
#include "support/fake_cloud_service.h"
#include "support/ui_fixture.h"
#include "ui/pages/pages_fixture.h"
#include "ui/widgets/dialog_host.h"
#include "ui/widgets/safe_alert_dialog.h"

class BoardTest : public PagesTest {
 protected:
  using Json = jsonio::Json;

  void SetUp() override {
    PagesTest::SetUp();
    ASSERT_TRUE(_cloud.start());
    _cloud.addAccount("ann", "pw", "ANNA-2345").nickname = "安娜";
    _cloud.addAccount("bob", "pw", "BOBB-2345").nickname = "";
    _cloud.addAccount("cat", "pw", "CATT-2345").bio = "每天都在动";
    _host = std::make_unique<QWidget>();
    _host->resize(1000, 720);
    new QVBoxLayout(_host.get());
    fixtureConfig(*store).cloudPromptDismissed = true;  // the question has its own test
  }
  void TearDown() override {
    _host.reset();
    QCoreApplication::processEvents();
    CloudApi::resetEndpoint();
    PagesTest::TearDown();
  }

  // Signs the store in as ANNA-2345 with the cloud switch as given.
  void signIn(bool cloudOn = true) {
    _token = _cloud.signIn("ANNA-2345");
    fixtureConfig(*store).cloudToken = _token;
    fixtureConfig(*store).cloudId = "ANNA-2345";
    fixtureConfig(*store).nickname = "安娜";
    fixtureConfig(*store).cloudEnabled = cloudOn;
  }
  // A day of cm reported by the account, daysBack UTC+8 days before now.
  void report(const std::string& id, int daysBack, double cm,
              const std::string& platform = "windows") {
    Json record = Json::object();
    record["cm"] = cm;
    _cloud.putDay(id, dateKey(now - std::chrono::hours(24) * daysBack), "dev-" + platform, record,
                  1, platform);
  }
  QList<QWidget*> dialogs() { return DialogHost::openDialogs(_host.get()); }
  template <typename T>
  T* dialogContent() {
    for (QWidget* d : dialogs())
      if (auto* s = qobject_cast<SafeAlertDialog*>(d))
        if (auto* c = s->findChild<T*>()) return c;
    return nullptr;
  }

  FakeCloudService _cloud;
  std::string _token;
  std::unique_ptr<QWidget> _host;
};
