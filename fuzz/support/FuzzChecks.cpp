#include "FuzzChecks.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace fuzz {

void Finding(std::string_view what) {
    std::fprintf(stderr, "boardinit-fuzz finding: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::fflush(stderr);
    std::abort();
}

void PrepareFuzzedBoot(vboard::Bus& bus) {
    bus.SetWatchdogNs(BOOT_VIRTUAL_NS_BOUND);
    bus.trace().SetCapacity(FUZZED_TRACE_RECORDS);
}

void CheckBoot(const vboard::BootRecord& boot, uint64_t boundNs) {
    if (!boot.defects.empty()) {
        std::string all = "the " + boot.backend + " boot has " +
                          std::to_string(boot.defects.size()) + " defect(s):";
        for (const std::string& defect : boot.defects) {
            all += " [" + defect + "]";
        }
        Finding(all);
    }
    if (boot.virtualTimeNs > boundNs) {
        Finding("the " + boot.backend + " boot took " + std::to_string(boot.virtualTimeNs) +
                " ns of virtual time, above the bound of " + std::to_string(boundNs) + " ns");
    }
    const bool entryReturned = boot.entryTime && boot.entryTime->endNs;
    if (!entryReturned && !boot.reset) {
        Finding("the " + boot.backend +
                " boot ended before the entry point returned, without a platform reset");
    }
}

vboard::ReusableBoard& HostBoard() {
    static auto* const board = new vboard::ReusableBoard();
    return *board;
}

namespace {

const vboard::BootRecord& RecordOf(const vboard::BootRecord& record) {
    return record;
}
const vboard::BootRecord& RecordOf(const vboard::Booted& booted) {
    return booted.record;
}

// The host boot of `scenario` as every whole-boot target makes it: on HostBoard() reset for it,
// readied by PrepareFuzzedBoot and adjusted by `powerOn`. What `keep` takes of the finished boot
// (the record, or more while the board still holds the boot) is CheckBoot()ed and returned,
// after the board is powered off.
template <typename Keep>
auto BootChecked(vboard::Scenario scenario, const vboard::PowerOn& powerOn, Keep keep) {
    vboard::ReusableBoard& host = HostBoard();
    vboard::Board& board = host.Reset(std::move(scenario));
    PrepareFuzzedBoot(board.bus());
    if (powerOn) {
        powerOn(board.models());
    }
    auto kept = keep(board.Boot(host.guest()), board, host.guest());
    host.PowerOff();
    CheckBoot(RecordOf(kept));
    return kept;
}

} // namespace

vboard::BootRecord BootOnHostChecked(vboard::Scenario scenario, const vboard::PowerOn& powerOn) {
    return BootChecked(
        std::move(scenario), powerOn,
        [](vboard::BootRecord record, vboard::Board&, vboard::Guest&) { return record; });
}

vboard::Booted BootOnHostCheckedForComparison(vboard::Scenario scenario,
                                              const vboard::PowerOn& powerOn) {
    return BootChecked(std::move(scenario), powerOn, vboard::BootedOf);
}

} // namespace fuzz
