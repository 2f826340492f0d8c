// Where the platform layer linked into the library installs what it implements for the
// portable core. A slot is constant-initialised, so a layer may install its backend from
// a static initialiser in any order; an empty slot makes the exports answer as failed.
#pragma once

#include <atomic>

namespace odrix {

template <class Backend>
class BackendSlot {
 public:
  constexpr BackendSlot() = default;
  bool install(const Backend* backend) {
    _backend.store(backend);
    return true;
  }
  const Backend* get() const { return _backend.load(); }

 private:
  std::atomic<const Backend*> _backend{nullptr};
};

}  // namespace odrix
