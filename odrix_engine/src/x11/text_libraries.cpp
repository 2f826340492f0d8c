// Pango's libraries register their object types in GObject's process-wide type table,
// which is never unloaded. Unloaded with this library and loaded again, they could not
// register those types a second time, and the next capsule or menu would hang drawing its
// first text. So once this library has brought them in they stay; this library itself
// still unloads.
#include <dlfcn.h>
#include <pango/pangocairo.h>

namespace odrix::x11 {

namespace {

void keepLoaded(const void* symbol) {
  Dl_info info{};
  if (dladdr(symbol, &info) != 0 && info.dli_fname != nullptr)
    (void)dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// The cairo binding's own dependencies (the fontconfig font map's library) stay with it.
[[maybe_unused]] const bool kKept =
    (keepLoaded(reinterpret_cast<const void*>(&pango_layout_new)),
     keepLoaded(reinterpret_cast<const void*>(&pango_cairo_create_layout)), true);

}  // namespace

}  // namespace odrix::x11
