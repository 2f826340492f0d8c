// The thread of a facility whose layer implements run(token) and wake() (the tray and the
// capsule): the owner's job reaches the backend through its slot.
#pragma once

#include "backend_slot.h"
#include "thread_owner.h"

namespace odrix {

template <class Backend>
ThreadJob serviceJob(BackendSlot<Backend>& slot) {
  return ThreadJob{[](const RunToken& run, void* s) {
                     if (const Backend* b = static_cast<BackendSlot<Backend>*>(s)->get())
                       b->run(run);
                   },
                   [](void* s) {
                     if (const Backend* b = static_cast<BackendSlot<Backend>*>(s)->get()) b->wake();
                   },
                   &slot};
}

// A service that does not come up within a second answers 0; one whose menu is open ends
// within two seconds of a disable. One that ended on its own is replaced by a start.
inline constexpr ThreadLimits kServiceLimits{1000, 2000, false};

}  // namespace odrix
