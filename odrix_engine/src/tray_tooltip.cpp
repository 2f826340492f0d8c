#include "tray_tooltip.h"

#include <mutex>

#include "text.h"

namespace odrix {

namespace {

std::mutex& tooltipMutex() {
  static std::mutex mutex;
  return mutex;
}

std::u16string& storedTooltip() {
  static std::u16string text = u"Nimbrel";
  return text;
}

}  // namespace

void storeTrayTooltip(const char* utf8) {
  std::u16string text = utf8ToUtf16(utf8);
  if (text.empty()) text = u"Nimbrel";
  std::lock_guard lock(tooltipMutex());
  storedTooltip() = std::move(text);
}

std::u16string trayTooltipForIcon() {
  std::lock_guard lock(tooltipMutex());
  return cutUtf16(storedTooltip(), kTrayTooltipUnits);
}

}  // namespace odrix
