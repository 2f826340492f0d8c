#include "ui/about/persona_calls.h"

#include "data/account_fields.h"
#include "data/cloud.h"
#include "data/json.h"
#include "data/json_util.h"

namespace {
// A frame id from the service's list: texts as they are, numbers as their JSON text, so 7
// and "7" name the same frame; a list or object names none.
std::optional<QString> idText(const jsonio::Json& item) {
  const std::optional<std::string> text = jsonio::scalarText(item);
  if (!text) return std::nullopt;
  return QString::fromStdString(boundedText(*text, accountfield::kShortId));
}
}  // namespace

QCoro::Task<std::optional<PersonaState>> fetchPersona(std::string token) {
  const CloudResult r = co_await CloudApi::personaSync(std::move(token));
  if (!r.ok()) co_return std::nullopt;
  PersonaState state;
  const auto& data = r.data();
  if (auto it = data.find("frames"); it != data.end() && it->is_array()) {
    for (const auto& item : *it)
      if (const std::optional<QString> id = idText(item)) state.frames << *id;
  }
  state.wear = QString::fromStdString(boundedText(r.text("wear"), accountfield::kShortId));
  co_return state;
}

namespace {
WearFrameSender& wearFrameSender() {
  static WearFrameSender sender;
  return sender;
}

QCoro::Task<WearAnswer> askServiceToWear(std::string token, std::string frame) {
  const CloudResult r = co_await CloudApi::wearFrame(std::move(token), std::move(frame));
  WearAnswer answer;
  answer.ok = r.ok();
  const auto& data = r.data();
  if (r.ok()) {
    if (auto it = data.find("wear"); it != data.end() && it->is_string())
      answer.wear =
          QString::fromStdString(boundedText(it->get<std::string>(), accountfield::kShortId));
  } else if (r.hasData()) {
    // Only a conflict answer keeps its body: the service's own reason, when it gave one.
    if (auto it = data.find("error"); it != data.end() && it->is_string())
      answer.error = QString::fromStdString(it->get<std::string>());
  }
  co_return answer;
}
}  // namespace

void setWearFrameSenderForTesting(WearFrameSender sender) { wearFrameSender() = std::move(sender); }

QCoro::Task<WearAnswer> sendWearFrame(std::string token, std::string frame) {
  if (wearFrameSender()) return wearFrameSender()(std::move(token), std::move(frame));
  return askServiceToWear(std::move(token), std::move(frame));
}
