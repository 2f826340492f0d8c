// Hosts the test service on 127.0.0.1 for the real program under click_frames, seeded as
// the cloud benchmarks are (500 friends, 60 notifications, a full leaderboard). Prints
// one line, "BASE_URL TOKEN", where TOKEN is a login of the account on DEVICE_ID, then
// answers until its standard input closes.
//
//   cloud_host ACCOUNT_ID DEVICE_ID
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <chrono>
#include <cstdio>

#include "core/format.h"
#include "fixture/cloud_seed.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: cloud_host ACCOUNT_ID DEVICE_ID\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  FakeCloudService cloud;
  if (!cloud.start()) qFatal("the test service did not start");
  benchdata::seedCloud(cloud, argv[1], dateKey(std::chrono::system_clock::now()));
  const std::string token = cloud.signIn(argv[1], argv[2]);
  std::printf("%s %s\n", qPrintable(cloud.baseUrl().toString()), token.c_str());
  std::fflush(stdout);
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buf[256];
    if (read(STDIN_FILENO, buf, sizeof buf) <= 0) app.quit();
  });
  return app.exec();
}
