/*
 * Parks the first exception of a run and later rethrows it, emptying the slot so hook bodies run
 * again.
 */
#include "image/HookFence.h"

namespace vboard {

void HookFence::Park(std::exception_ptr error) noexcept {
    if (!parked_) {
        parked_ = std::move(error);
    }
    uc_emu_stop(engine_);
}

void HookFence::RethrowParked() {
    if (parked_) {
        std::rethrow_exception(std::exchange(parked_, nullptr));
    }
}

} // namespace vboard
