// No exception may cross the emulator's C frames. A hook runs its body inside the fence; what the
// body throws (a reset request, a watchdog abort, a guest defect) is parked here and the
// emulation stopped, and the run loop rethrows it once uc_emu_start has returned. While an
// exception is parked, the rest of the stopping translation block may still run: every further
// hook body is skipped, so nothing after the fault reaches the bus.
#pragma once

#include <unicorn/unicorn.h>

#include <exception>
#include <type_traits>
#include <utility>

namespace vboard {

class HookFence {
public:
    explicit HookFence(uc_engine* engine) : engine_(engine) {}

    template <typename Body, typename Result = std::invoke_result_t<Body>>
    requires(!std::is_void_v<Result>) Result Run(Body&& body, Result stopped = Result{})
    noexcept {
        if (parked_) {
            return stopped;
        }
        Inside inside(*this);
        try {
            return std::forward<Body>(body)();
        } catch (...) {
            Park(std::current_exception());
            return stopped;
        }
    }

    template <typename Body>
    requires std::is_void_v<std::invoke_result_t<Body>>
    void Run(Body&& body) noexcept {
        Run([&] {
            std::forward<Body>(body)();
            return true;
        });
    }

    // Stops the emulation with `error`; the first parked exception wins.
    void Park(std::exception_ptr error) noexcept;
    bool Parked() const { return parked_ != nullptr; }
    // Rethrows and clears the parked exception, if any.
    void RethrowParked();

    // True while a hook body runs: the board must not start a guest call from there.
    bool InsideHook() const { return depth_ > 0; }

private:
    struct Inside {
        explicit Inside(HookFence& fence) : fence(fence) { ++fence.depth_; }
        ~Inside() { --fence.depth_; }
        HookFence& fence;
    };

    uc_engine* engine_;
    std::exception_ptr parked_;
    int depth_ = 0;
};

} // namespace vboard
