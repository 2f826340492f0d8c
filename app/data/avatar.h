// The account's picture as the service takes it: a centred square, upright, 256×256 by
// nearest pixel, a baseline JPEG of quality 85, sent as base64.
//
//   std::optional<CloudResult> r = co_await pickCompressAndUpload(token, chooseFile);
//   // none: no file picked; AvatarFormatError: the file is no picture we can use
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "core/errors.h"
#include "data/cloud.h"

// The picture cannot be used: not a picture, broken, or too large to decode safely.
class AvatarFormatError : public UserError {
 public:
  AvatarFormatError() : UserError(text()) {}
  static QString text() { return QStringLiteral("图片无法解析，请换一张试试"); }
};

namespace avatar {
constexpr int kSide = 256;
constexpr int kQuality = 85;
// Files above this are refused before they are read.
constexpr qint64 kMaxFileBytes = 40LL * 1024 * 1024;
// Pictures with more pixels than this are refused once their header is read: decoding
// them would take gigabytes (a decompression bomb declares a huge size in a small file).
constexpr qint64 kMaxPixels = 64LL * 1000 * 1000;
}  // namespace avatar

// The open-one-file dialog for pictures ("图片": jpg, jpeg, png, webp, bmp); none when
// cancelled. The screens pass their platform's chooser, tests their own.
using AvatarFileChooser = std::function<QCoro::Task<std::optional<QString>>()>;

// The centre square of a w×h picture: its top-left corner and side.
struct SquareCrop {
  int x = 0;
  int y = 0;
  int side = 0;
};
SquareCrop centreSquare(QSize stored);

// The JPEG bytes of the picture in bytes, decoded by content. Blocking: call it off the
// user-interface thread (compressAvatarOffThread runs it on the avatar's own worker
// thread, never on the shared pool). Throws AvatarFormatError.
QByteArray compressAvatar(const QByteArray& bytes);
QCoro::Task<QByteArray> compressAvatarOffThread(QByteArray bytes);

// Asks for a file, reads it (refusing one above the byte cap) and compresses it off the
// user-interface thread; none when no file was picked.
QCoro::Task<std::optional<QByteArray>> pickAndCompressAvatar(AvatarFileChooser choose);

// The above, then the upload of the base64 text; none when no file was picked.
QCoro::Task<std::optional<CloudResult>> pickCompressAndUpload(std::string token,
                                                              AvatarFileChooser choose);
