// The avatar frames the program ships, in the order the frame library shows them. The id
// is the one the cloud service knows and names the picture "assets/frames/<id>.png".
#pragma once

#include <QString>
#include <vector>

struct FrameDef {
  QString id;
  QString title;
  QString hint;  // how to unlock it

  QString picture() const {
    return QStringLiteral(":/assets/frames/") + id + QStringLiteral(".png");
  }
};

inline const std::vector<FrameDef>& shippedFrames() {
  static const std::vector<FrameDef> frames = {
      {QStringLiteral("quillo"), QStringLiteral("Quillo"), QStringLiteral("连续记录三天解锁")},
  };
  return frames;
}
