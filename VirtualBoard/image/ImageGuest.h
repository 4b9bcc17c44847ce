// The Guest on the emulator. A board call into the guest pushes its arguments and the return
// sentinel on the guest stack and runs until the sentinel; a board service is an emulator exit,
// served between two runs, so a service that calls back into the guest starts a new run from an
// ordinary C++ frame and the host stack carries the nesting.
#pragma once

#include "bus/Bus.h"
#include "guest/Guest.h"
#include "image/BusBridge.h"
#include "image/CodeNames.h"
#include "image/ExecutionCounter.h"
#include "image/FaultWatch.h"
#include "image/GuestMemory.h"
#include "image/HookFence.h"
#include "image/ImageBackend.h"
#include "image/LinkerMap.h"
#include "image/ServiceTable.h"
#include "image/Unicorn.h"
#include "image/XipImage.h"

#include <map>
#include <memory>
#include <vector>

namespace vboard {

class ImageGuest final : public Guest {
public:
    ImageGuest(Bus& bus, XipImage image, LinkerMap map, const ImageGuestOptions& options);
    ImageGuest(const ImageGuest&) = delete;
    ImageGuest& operator=(const ImageGuest&) = delete;

    std::string_view BackendName() const override { return "image"; }
    uint32_t MapRam(std::string_view name, uint32_t preferredBase, uint32_t size) override;
    uint32_t MapFlash(std::string_view name, uint32_t top, std::span<const uint8_t> bytes) override;
    std::span<std::byte> Bytes(uint32_t address, uint32_t length) override;
    uint64_t Call(uint32_t function, std::span<const uint32_t> args) override;
    uint32_t AddServiceEntry(std::string name, ServiceHandler handler, ServiceKind kind) override;
    uint32_t ModuleEntryPoint() const override { return image_.entryPoint; }
    std::string ModuleFunctionAt(uint32_t address) const override;
    void SetIdtr(uint16_t limit, uint32_t base) override;
    GuestStats Stats() const override;

    // Makes the guest what a new one built on `bus` would be, keeping the emulator with its
    // translated code and its hooks: the processor state as built, no board services (the
    // next ones get the same entries again), no device ranges beyond those mapped when it was
    // built, and the RAM regions of the last boot kept mapped until the new boot asks for them
    // again, which fills them as a new mapping is; the flash regions of the last boot are
    // unmapped. Returns false, and changes nothing, when
    // `bus` decodes other memory than the one the guest was built on.
    bool Restart(Bus& bus);

private:
    class CallFrame;

    void Run(uint32_t eip);
    // Runs `service` for the guest stopped at its entry; returns where the guest continues.
    uint32_t Serve(const BoardService& service);
    // A leaf service, answered from a code hook at its entry while the emulation runs on.
    static void OnLeafService(uc_engine* engine, uint64_t address, uint32_t size, void* self);
    uint32_t StackTop() const;
    // Fills a RAM region as a new mapping is: zeros, and the paint of the stack.
    void Fill(const GuestRegion& region) const;

    struct ContextDeleter {
        void operator()(uc_context* context) const { uc_context_free(context); }
    };
    // Unmaps the RAM an earlier boot mapped that this boot has not mapped again.
    void ReleaseStaleRam();

    // A RAM region the guest has mapped; not current when an earlier boot mapped it and this
    // one has not asked for it yet.
    struct RamRegion {
        const GuestRegion* region;
        bool current;
    };

    ImageGuestOptions options_;
    XipImage image_;
    LinkerMap map_;
    ServiceTable services_;
    Unicorn engine_;
    GuestMemory memory_;
    HookFence fence_;
    CodeNames names_;
    ExecutionCounter counter_;
    BusBridge bridge_;
    FaultWatch faults_;
    std::unique_ptr<uc_context, ContextDeleter> built_; // the processor as the guest was built
    std::vector<RamRegion> ram_;
    std::vector<const GuestRegion*> flash_; // what MapFlash mapped, with the pages above it
    std::map<uint32_t, uc_hook> leafHooks_; // by entry; kept across restarts
    const GuestRegion* stack_ = nullptr;
    int depth_ = 0; // board calls into the guest in progress
};

} // namespace vboard
