#include "data/cloud.h"

#include <QRandomGenerator>

std::function<QCoro::Task<void>()> CloudApi::onAuthExpired{};

QString CloudApi::baseUrl() { return QStringLiteral("https://api.nimbrel.app"); }

QString CloudApi::generateDeviceId() {
  unsigned char b[16];
  for (auto& byte : b) byte = static_cast<unsigned char>(QRandomGenerator::system()->bounded(256));
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789abcdef";
  QString out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += QLatin1Char('-');
    out += QLatin1Char(hex[b[i] >> 4]);
    out += QLatin1Char(hex[b[i] & 0x0F]);
  }
  return out;
}

bool isSignedIn(const AppConfig& config) { return !config.cloudToken.empty(); }

bool cloudActive(const AppConfig& config) { return config.cloudEnabled && isSignedIn(config); }
