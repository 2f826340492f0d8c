// The avatar's initial, picture address, fallbacks and frame rule.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTest>

#include "support/fake_http_server.h"
#include "ui/widgets/avatar_url.h"
#include "ui/widgets/network_image_cache.h"
#include "ui/widgets/user_avatar.h"
#include "widget_test_app.h"

namespace {

// Checks how an avatar chooses between its picture and the initial, how the picture's address is
// built, and which frames it draws. The image cache and the base address are shared by the whole
// process, so each test starts with an empty cache and gives the base override back at the end.
// The loading tests point the base at a local fake server before they make an avatar, since making
// one already starts the load, and then run the event loop until the look is no longer loading.
class Avatar : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureWidgetApp();
    NetworkImageCache::instance().clear();
  }
  void TearDown() override { setAvatarBaseOverride(std::nullopt); }
};

TEST_F(Avatar, InitialIsTheFirstCharacterUpperCased) {
  // The initial is a whole grapheme cluster, so joined emoji and an e with its combining accent
  // stay together. Upper-casing can lengthen it, as ß becomes SS, and an empty name gives a
  // question mark.
  const std::pair<QString, QString> cases[] = {
      {"alice", "A"},
      {"张三", "张"},
      {"", "?"},
      {QString::fromUtf8("👩‍👩‍👧 family"),
       QString::fromUtf8("👩‍👩‍👧")},                          // one cluster
      {QString::fromUtf8("e\u0301clair"), QString::fromUtf8("E\u0301")},  // combined mark
      {"ßig", "SS"},
      {"7days", "7"},
  };
  for (const auto& [name, initial] : cases)
    EXPECT_EQ(UserAvatar::initialOf(name), initial) << name.toStdString();
}

TEST_F(Avatar, AddressRules) {
  EXPECT_EQ(avatarUrl("u1", 3, "https://svc.example")->toString(),
            "https://svc.example/v1/avatar/u1?v=3");
  // A slash at the end of the base must not double the one before v1.
  EXPECT_EQ(avatarUrl("u1", 3, "https://svc.example/")->toString(),
            "https://svc.example/v1/avatar/u1?v=3");
  // The id is one path segment, whatever it holds.
  const auto odd = avatarUrl("../a/b?c#d", 1, "https://svc.example");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->toString(QUrl::FullyEncoded),
            "https://svc.example/v1/avatar/..%2Fa%2Fb%3Fc%23d?v=1");
  // The encoded slashes and question mark stay inside the path, so the id can neither climb out of
  // its segment nor start a query of its own.
  EXPECT_EQ(odd->path(QUrl::FullyEncoded), "/v1/avatar/..%2Fa%2Fb%3Fc%23d");
  EXPECT_FALSE(avatarUrl("u1", 0, "https://svc.example"));
  EXPECT_FALSE(avatarUrl("u1", -2, "https://svc.example"));
  EXPECT_FALSE(avatarUrl("", 4, "https://svc.example"));
  // Plain http only to a loopback host.
  EXPECT_FALSE(avatarUrl("u1", 1, "http://svc.example"));
  EXPECT_FALSE(avatarUrl("u1", 1, "ftp://svc.example"));
  EXPECT_TRUE(avatarUrl("u1", 1, "http://127.0.0.1:8080"));
  EXPECT_TRUE(avatarUrl("u1", 1, "http://localhost:8080"));
  // This host merely begins like a loopback address, so the whole host has to be compared, not a
  // prefix.
  EXPECT_FALSE(avatarUrl("u1", 1, "http://127.0.0.1.example.com"));
  // The service's own base is https.
  ASSERT_TRUE(avatarUrl("u1", 1));
  EXPECT_EQ(avatarUrl("u1", 1)->scheme(), "https");
}

TEST_F(Avatar, NoPictureMeansTheInitialAndNoRequest) {
  // The counter belongs to the shared cache, so the test compares it with its value before the
  // avatars were made.
  const int before = NetworkImageCache::instance().requestCount();
  UserAvatar none("u1", 0, "bob", 26, "");
  UserAvatar noId("", 5, "李雷", 26, "");
  EXPECT_EQ(none.look(), UserAvatar::Look::initial);
  EXPECT_EQ(none.initial(), "B");
  EXPECT_EQ(noId.look(), UserAvatar::Look::initial);
  EXPECT_EQ(noId.initial(), "李");
  EXPECT_EQ(NetworkImageCache::instance().requestCount(), before);
}

TEST_F(Avatar, FramesOnlyFromShippedIds) {
  UserAvatar plain("u1", 0, "bob", 26, "");
  EXPECT_DOUBLE_EQ(plain.boxSide(), 26);
  EXPECT_EQ(plain.size(), QSize(26, 26));

  UserAvatar framed("u1", 0, "bob", 26, "quillo");
  // A frame enlarges the square by 1.33: 26 * 1.33 = 34.58.
  EXPECT_NEAR(framed.boxSide(), 34.58, 1e-9);
  EXPECT_EQ(framed.framePicture(), ":/assets/frames/quillo.png");
  EXPECT_FALSE(QImage(framed.framePicture()).isNull());

  // Any other text draws no frame but keeps the enlarged square; never a path from it.
  for (const QString& id : {QString("gold"), QString("../frames/quillo"), QString("/etc/passwd"),
                            QString("quillo.png"), QString("QUILLO")}) {
    // Ids match exactly: another case, a file ending or a path around a known name is already an
    // unknown id.
    UserAvatar other("u1", 0, "bob", 26, id);
    EXPECT_EQ(other.framePicture(), "") << id.toStdString();
    EXPECT_NEAR(other.boxSide(), 34.58, 1e-9) << id.toStdString();
  }
  EXPECT_TRUE(UserAvatar::knownFrames().contains("quillo"));
}

// Encodes a plain red picture in memory, with the buffer writing straight into the returned bytes.
QByteArray pngOf(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

TEST_F(Avatar, LoadsThePictureAtTwiceTheSizeAndFallsBackOnFailure) {
  FakeHttpServer server;
  ASSERT_TRUE(server.listen());
  setAvatarBaseOverride(server.baseUrl().toString());
  server.setHandler([](const RecordedRequest& r) {
    // path() leaves out the query, so this branch answers both version 3 and version 4 of the same
    // id.
    if (r.path() == "/v1/avatar/good") {
      FakeReply ok;
      ok.body = pngOf(256, 256);
      ok.headers = {{"Content-Type", "image/png"}};
      return ok;
    }
    return FakeReply::json(404, R"({"error":"没有头像"})");
  });

  UserAvatar good("good", 3, "amy", 26, "");
  // The event loop has not run since the avatar was made, so no reply can have arrived yet.
  EXPECT_EQ(good.look(), UserAvatar::Look::loading);
  ASSERT_TRUE(QTest::qWaitFor([&] { return good.look() != UserAvatar::Look::loading; }, 5000));
  EXPECT_EQ(good.look(), UserAvatar::Look::picture);
  // The 256 px picture is held scaled down to 2 * 26 = 52 pixels.
  EXPECT_EQ(NetworkImageCache::instance().image(*good.address(), 52).width(), 52);
  EXPECT_EQ(server.requests().back().target, "/v1/avatar/good?v=3");

  UserAvatar bad("gone", 2, "zed", 26, "");
  ASSERT_TRUE(QTest::qWaitFor([&] { return bad.look() != UserAvatar::Look::loading; }, 5000));
  EXPECT_EQ(bad.look(), UserAvatar::Look::initial);
  EXPECT_EQ(bad.initial(), "Z");

  // A new version is a new address: it loads afresh.
  const int before = int(server.requests().size());
  good.setData("good", 4, "amy", 26, "");
  EXPECT_EQ(good.address()->query(), "v=4");
  ASSERT_TRUE(QTest::qWaitFor([&] { return good.look() == UserAvatar::Look::picture; }, 5000));
  EXPECT_EQ(int(server.requests().size()), before + 1);
  // The same address again is served from the cache.
  UserAvatar again("good", 4, "amy", 26, "");
  // Checked without any waiting: a cached picture shows as soon as the avatar is made.
  EXPECT_EQ(again.look(), UserAvatar::Look::picture);
  EXPECT_EQ(int(server.requests().size()), before + 1);
}

// A picture is loaded from the service's own origin only, and a huge one is not held.
TEST_F(Avatar, PicturesFollowNoRedirectElsewhereAndAreCapped) {
  // A second server on its own port is another origin, and it would serve a good picture if it
  // were asked.
  FakeHttpServer other;
  ASSERT_TRUE(other.listen());
  other.setHandler([](const RecordedRequest&) {
    FakeReply ok;
    ok.body = pngOf(256, 256);
    return ok;
  });
  FakeHttpServer server;
  ASSERT_TRUE(server.listen());
  setAvatarBaseOverride(server.baseUrl().toString());
  const QByteArray elsewhere = other.baseUrl().toEncoded() + "/v1/avatar/moved?v=1";
  const QByteArray here = server.baseUrl().toEncoded() + "/v1/avatar/good?v=1";
  QByteArray huge = pngOf(256, 256);
  // PNG data ends at its own end marker, so the 3145728 zero bytes leave the picture decodable,
  // and its size is the reason it is turned down.
  huge.append(QByteArray(3 << 20, '\0'));  // a valid picture with 3 MB behind it
  server.setHandler([&](const RecordedRequest& r) {
    if (r.path() == "/v1/avatar/away") return FakeReply::redirect(302, elsewhere);
    if (r.path() == "/v1/avatar/near") return FakeReply::redirect(302, here);
    FakeReply ok;
    ok.body = r.path() == "/v1/avatar/huge" ? huge : pngOf(256, 256);
    return ok;
  });

  struct Case {
    const char* id;
    UserAvatar::Look look;
  };
  // Each id gives its own address, so no case is answered from the cache by another. The redirect
  // within the same server is followed, while the one to the other server falls back to the
  // initial.
  for (Case c : {Case{"away", UserAvatar::Look::initial}, Case{"near", UserAvatar::Look::picture},
                 Case{"huge", UserAvatar::Look::initial}}) {
    SCOPED_TRACE(c.id);
    UserAvatar avatar(c.id, 1, "amy", 26, "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return avatar.look() != UserAvatar::Look::loading; }, 5000));
    EXPECT_EQ(avatar.look(), c.look);
  }
  // The redirect is refused before a request goes out, not after the foreign picture has been
  // fetched.
  EXPECT_TRUE(other.requests().isEmpty());
}

}  // namespace
