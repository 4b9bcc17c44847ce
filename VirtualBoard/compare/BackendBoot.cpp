#include "compare/BackendBoot.h"

#include "MemoryMap.h"
#include "guest/HostGuest.h"
#include "image/ImageBackend.h"

#include <map>
#include <utility>

namespace vboard {

namespace {

// The boot of `board`, powered on, on `guest`.
Booted BootOn(Board& board, Guest& guest) {
    return BootedOf(board.Boot(guest), board, guest);
}

} // namespace

Booted BootedOf(BootRecord record, Board& board, const Guest& guest) {
    Booted booted;
    booted.record = std::move(record);
    booted.trace = board.trace().Records();
    booted.digest = board.trace().Digest();
    const uint32_t pool = booted.record.poolBase;
    std::map<uint32_t, std::string> names;
    for (const PpiRecord& ppi : booted.record.ppis) {
        for (const uint32_t address : {ppi.descriptor, ppi.interface}) {
            const std::string function = guest.ModuleFunctionAt(address);
            names[address] = !function.empty() ? function
                             : address - pool < PEI_POOL_SIZE
                                 ? "pool+" + std::to_string(address - pool)
                                 : "module data";
        }
    }
    booted.normalise = [names](uint32_t address) { return names.at(address); };
    return booted;
}

Booted BootWith(const Scenario& scenario, const GuestMaker& make, const PowerOn& powerOn) {
    std::unique_ptr<Guest> guest;
    return BootOnGuest(
        scenario,
        [&](Bus& bus) -> Guest& {
            guest = make(bus);
            return *guest;
        },
        powerOn);
}

Booted BootOnGuest(const Scenario& scenario, const GuestFor& guestFor, const PowerOn& powerOn) {
    Board board(scenario);
    if (powerOn) {
        powerOn(board.models());
    }
    return BootOn(board, guestFor(board.bus()));
}

Booted BootOnHost(const Scenario& scenario, const PowerOn& powerOn) {
    return BootWith(
        scenario, [](Bus&) { return MakeHostGuest(); }, powerOn);
}

Booted BootOnHost(ReusableBoard& reusable, const Scenario& scenario, const PowerOn& powerOn) {
    Board& board = reusable.Reset(scenario);
    if (powerOn) {
        powerOn(board.models());
    }
    return BootOn(board, reusable.guest());
}

Booted BootOnImageIn(const Scenario& scenario, const std::string& imageDir, uint32_t base,
                     const PowerOn& powerOn) {
    return BootWith(
        scenario, [&imageDir, base](Bus& bus) { return MakeModuleImageGuest(bus, imageDir, base); },
        powerOn);
}

} // namespace vboard
