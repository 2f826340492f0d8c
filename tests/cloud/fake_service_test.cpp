// The test service's account rules that the screen tests lean on: codes from the mailbox,
// resets that end every login, single-use recovery codes, the kept avatar and the board.
#include <gtest/gtest.h>

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include "data/cloud.h"
#include "data/json.h"
#include "support/fake_cloud_service.h"
#include "support/qt_app.h"
#include "support/run_task.h"

using Json = jsonio::Json;

namespace {

// A refusal by the service comes back as a CloudResult with its status, which the tests compare.
// An exception inside the task is thrown again here and fails the test.
CloudResult run(QCoro::Task<CloudResult> task) {
  ensureQtApp();
  auto out = runTask(std::move(task));
  if (out.error) std::rethrow_exception(out.error);
  return *out.value;
}

// The tests drive the service through the real CloudApi calls and look into its state directly,
// for example at the mailbox or whether a login is still alive.
class FakeService : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureQtApp();
    ASSERT_TRUE(cloud.start());
  }
  // The endpoint is static state of CloudApi and would outlive this service.
  void TearDown() override { CloudApi::resetEndpoint(); }
  FakeCloudService cloud;
};

TEST_F(FakeService, RegistrationTakesOnlyTheLastCodeSentForThatAddressAndPurpose) {
  EXPECT_FALSE(run(CloudApi::sendEmailCode("not-an-address", "register")).ok());
  ASSERT_TRUE(run(CloudApi::sendEmailCode("a@b.cn", "register")).ok());
  const std::string first = cloud.lastCode("a@b.cn", "register");
  ASSERT_TRUE(run(CloudApi::sendEmailCode("a@b.cn", "register")).ok());
  ASSERT_TRUE(run(CloudApi::sendEmailCode("a@b.cn", "bind")).ok());
  const std::string second = cloud.lastCode("a@b.cn", "register");
  // The refused address got no mail, so three sendings remain: two for registering and one for
  // binding.
  ASSERT_EQ(cloud.mailbox().size(), 3u);
  EXPECT_TRUE(QRegularExpression("^\\d{6}$").match(QString::fromStdString(second)).hasMatch());
  // Were both codes equal, the first would be accepted below and the test would not show that it
  // was replaced.
  ASSERT_NE(first, second);

  // Only the code varies between the tries. The two refusals do not use up the valid code, which
  // still works on the third try.
  auto reg = [](std::string code) {
    return run(
        CloudApi::registerAccount("anna", "d1", "a@b.cn", code, "AAAA-BBBB", "Anna", "password1"));
  };
  EXPECT_EQ(reg(first).status, 400);                             // replaced by the later code
  EXPECT_EQ(reg(cloud.lastCode("a@b.cn", "bind")).status, 400);  // another purpose
  const CloudResult ok = reg(second);
  ASSERT_TRUE(ok.ok());
  EXPECT_FALSE(ok.text("token").empty());
  EXPECT_EQ(ok.text("email"), "a@b.cn");
  EXPECT_EQ(reg(second).status, 409);  // the account exists now
}

TEST_F(FakeService, BothResetsChangeThePasswordAndEndEveryLogin) {
  FakeCloudService::Account& a = cloud.addAccount("anna", "old-pass", "AAAA-BBBB");
  a.email = "anna@mail.cn";
  // Two logins, so that the reset is seen to end more than one.
  const std::string t1 = cloud.signIn(a.id), t2 = cloud.signIn(a.id);

  ASSERT_TRUE(run(CloudApi::sendEmailCode("anna@mail.cn", "reset")).ok());
  EXPECT_EQ(run(CloudApi::sendEmailCode("nobody@mail.cn", "reset")).status, 404);
  // A wrong code is refused without spending the one that was sent, which succeeds next.
  EXPECT_EQ(run(CloudApi::resetWithEmailCode("000000", "anna@mail.cn", "new-pass1")).status, 400);
  ASSERT_TRUE(run(CloudApi::resetWithEmailCode(cloud.lastCode("anna@mail.cn", "reset"),
                                               "anna@mail.cn", "new-pass1"))
                  .ok());
  EXPECT_FALSE(cloud.loginAlive(t1));
  EXPECT_FALSE(cloud.loginAlive(t2));
  EXPECT_EQ(run(CloudApi::login("anna", "", "old-pass")).status, 401);
  const CloudResult in = run(CloudApi::login("anna", "", "new-pass1"));
  ASSERT_TRUE(in.ok());

  const std::vector<std::string> codes = cloud.issueRecoveryCodes(a.id);
  ASSERT_EQ(codes.size(), 8u);
  const QRegularExpression shape("^[2-9A-HJ-NP-Z]{4}(-[2-9A-HJ-NP-Z]{4}){7}$");
  for (const std::string& c : codes)
    EXPECT_TRUE(shape.match(QString::fromStdString(c)).hasMatch()) << c;
  // Takes the fourth code to show that they need not be used in order. One of eight is spent, so
  // seven remain.
  const CloudResult used = run(CloudApi::resetWithRecoveryCode("anna", codes[3], "third-pass"));
  ASSERT_TRUE(used.ok());
  EXPECT_EQ(used.integer("remaining"), 7);
  EXPECT_FALSE(cloud.loginAlive(in.text("token")));
  // The spent code is refused and changes nothing: the login below still succeeds with third-pass.
  EXPECT_EQ(run(CloudApi::resetWithRecoveryCode("anna", codes[3], "fourth-pass")).status, 400);
  EXPECT_TRUE(run(CloudApi::login("anna", "", "third-pass")).ok());
}

TEST_F(FakeService, BindingAndDeletionFollowTheAccount) {
  FakeCloudService::Account& a = cloud.addAccount("anna", "pw", "AAAA-BBBB");
  const std::string token = cloud.signIn(a.id);
  ASSERT_TRUE(run(CloudApi::sendEmailCode("anna@mail.cn", "bind")).ok());
  EXPECT_EQ(run(CloudApi::bindEmail(token, "111111", "anna@mail.cn")).status, 400);
  EXPECT_TRUE(
      run(CloudApi::bindEmail(token, cloud.lastCode("anna@mail.cn", "bind"), "anna@mail.cn")).ok());
  EXPECT_EQ(cloud.accountById(a.id)->email, "anna@mail.cn");

  // A second login, to show that deletion ends more than the one that asked for it.
  const std::string other = cloud.signIn(a.id);
  ASSERT_TRUE(run(CloudApi::deleteAccount(token, "pw")).ok());
  EXPECT_FALSE(cloud.loginAlive(token));
  EXPECT_FALSE(cloud.loginAlive(other));
}

TEST_F(FakeService, AnUploadedAvatarIsServedAtItsPictureAddress) {
  FakeCloudService::Account& a = cloud.addAccount("anna", "pw", "AAAA-BBBB");
  const std::string token = cloud.signIn(a.id);
  EXPECT_EQ(run(CloudApi::uploadAvatar(token, "%%not base64")).status, 400);
  // The text has 18 bytes, so a length of 19 takes in its closing zero byte as well. That byte has
  // to survive the upload and the download too.
  const QByteArray jpeg("\xff\xd8\xff\xe0 picture bytes", 19);
  ASSERT_TRUE(run(CloudApi::uploadAvatar(token, jpeg.toBase64().toStdString())).ok());
  // One upload was refused and one accepted, so the refused one left no mark.
  EXPECT_EQ(cloud.accountById(a.id)->av, 1);

  QNetworkAccessManager net;
  QUrl url = cloud.baseUrl();
  url.setPath("/v1/avatar/AAAA-BBBB");
  url.setQuery("v=1");
  // Fetched with plain Qt and no token, as the picture comes as raw bytes. The reply is declared
  // after the manager and so destroyed before it, which matters because the manager deletes the
  // replies it still owns.
  std::unique_ptr<QNetworkReply> reply(net.get(QNetworkRequest(url)));
  auto body = runTask([](QNetworkReply* r) -> QCoro::Task<QByteArray> {
    co_await qCoro(r).waitForFinished();
    co_return r->readAll();
  }(reply.get()));
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(*body.value, jpeg);
  EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), "image/jpeg");
}

TEST_F(FakeService, TheBoardSortsCapsAndRanksTheAskingAccount) {
  // The two devices rank in opposite order: pc values rise from 100 to 500 with i, phone values
  // fall from 5000 to 1000. A board that mixed them up would show the wrong account first.
  for (int i = 0; i < 5; ++i) {
    const std::string id = "ID0" + std::to_string(i) + "-AAAA";
    cloud.addAccount("u" + std::to_string(i), "pw", id);
    Json rec = Json::object();
    rec["cm"] = 100.0 * (i + 1);
    cloud.putDay(id, "2026-03-01", "pc-dev", rec);
    rec["cm"] = 1000.0 * (5 - i);
    cloud.putDay(id, "2026-03-01", "phone-dev", rec, 1, "android");
  }
  cloud.leaderboardCap = 3;
  // On the pc board this account has 200, behind 500, 400 and 300. That is rank 4, one past the
  // cap of three rows.
  const std::string token = cloud.signIn("ID01-AAAA");
  const CloudResult pc = run(CloudApi::leaderboard("2026-03-01", "pc", token));
  ASSERT_TRUE(pc.ok());
  const auto rows = pc.objects("top");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["id"], "ID04-AAAA");
  EXPECT_EQ(rows[0]["cm"], 500.0);
  EXPECT_EQ(rows[2]["id"], "ID02-AAAA");
  const Json& me = pc.data()["me"];
  EXPECT_EQ(me["rank"], 4);  // ranked beyond the shown rows
  EXPECT_EQ(me["cm"], 200.0);

  // Asked without a token there is no asking account, so the answer has no "me".
  const CloudResult phone = run(CloudApi::leaderboard("2026-03-01", "phone", std::nullopt));
  EXPECT_EQ(phone.objects("top")[0]["id"], "ID00-AAAA");
  EXPECT_FALSE(phone.data().contains("me"));
  // Here the devices are added up: ID00 has 100 + 5000 = 5100 and ID01 has 200 + 4000 = 4200,
  // which puts the asking account second.
  const CloudResult all = run(CloudApi::leaderboard("2026-03-01", "all", token));
  EXPECT_EQ(all.objects("top")[0]["cm"], 5100.0);
  EXPECT_EQ(all.data()["me"]["rank"], 2);
}

TEST_F(FakeService, AFriendRequestMayCarryAText) {
  cloud.addAccount("anna", "pw", "AAAA-AAAA");
  cloud.addAccount("bert", "pw", "BBBB-BBBB");
  const std::string anna = cloud.signIn("AAAA-AAAA"), bert = cloud.signIn("BBBB-BBBB");
  EXPECT_FALSE(run(CloudApi::friendRequest(anna, "BBBB-BBBB")).data().contains("text"));
  // This request meets the one already sent the other way, and that answer carries a text even
  // with none set.
  EXPECT_FALSE(run(CloudApi::friendRequest(bert, "AAAA-AAAA")).text("text").empty());
  cloud.friendRequestText = "已发送，等对方同意";
  // A third account is needed, since the first two have already asked each other.
  cloud.addAccount("cleo", "pw", "CCCC-CCCC");
  EXPECT_EQ(run(CloudApi::friendRequest(anna, "CCCC-CCCC")).text("text"), "已发送，等对方同意");
}

}  // namespace
