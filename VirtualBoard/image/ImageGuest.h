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

private:
    class CallFrame;

    void Run(uint32_t eip);
    // Runs `service` for the guest stopped at its entry; returns where the guest continues.
    uint32_t Serve(const BoardService& service);
    // A leaf service, answered from a code hook at its entry while the emulation runs on.
    static void OnLeafService(uc_engine* engine, uint64_t address, uint32_t size, void* self);
    uint32_t StackTop() const;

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
    const GuestRegion* stack_ = nullptr;
    int depth_ = 0; // board calls into the guest in progress
};

} // namespace vboard
