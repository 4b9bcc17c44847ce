// A board powered on for the device targets, as the memory code finds it: the host build bound to
// its bus, the SMBus host controller at the I/O base the PCH initialisation programs (0xEFA0) with
// I/O space and the host enabled, and the TSC frequency already in its HOB, so that no input pays
// for a calibration. Every call a target makes is timed on the virtual clock and checked against
// a bound, whatever the board throws (an access nothing maps, a command it does not model) is a
// finding, and the call's port and memory accesses are kept for the target's checks.
#pragma once

#include "Board.h"
#include "BootSession.h"
#include "FuzzChecks.h"
#include "devices/BoardModels.h"
#include "pi/Guids.h"
#include "scenario/Scenario.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace fuzz {

inline constexpr uint16_t SMBUS_IO_BASE = 0xEFA0;

// A register value or status as the findings print it.
inline std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The scenario's TSC rate handed to the module as if an earlier stage had measured it.
inline void KnowTscFrequency(vboard::Scenario& scenario) {
    std::vector<uint8_t> data(sizeof(uint64_t));
    std::memcpy(data.data(), &scenario.tscHz, sizeof(uint64_t));
    scenario.hobs.push_back({TSC_FREQUENCY_HOB_GUID, std::move(data)});
}

// The board is HostBoard(), reset for the scenario and powered off again when this one goes, so
// one lives at a time.
class PoweredDeviceBoard {
public:
    explicit PoweredDeviceBoard(vboard::Scenario scenario)
        : board_(HostBoard().Reset(Prepared(std::move(scenario)))),
          session_(board_.PowerOn(HostBoard().guest())) {
        constexpr uint32_t SMBUS_CONFIG = 0xE0000000 + (31u << 15) + (4u << 12);
        vboard::Bus& bus = board_.bus();
        bus.MemWrite(SMBUS_CONFIG + 0x20, 32, SMBUS_IO_BASE);
        bus.MemWrite(SMBUS_CONFIG + 0x04, 16, 1);
        bus.MemWrite(SMBUS_CONFIG + 0x40, 8, 1);
        // The board keeps no records (a stuck device makes millions); the device register
        // accesses of the current call are kept here.
        board_.trace().SetCapacity(0);
        board_.trace().SetSink([this](const vboard::TraceRecord& record) {
            if (record.kind == vboard::AccessKind::Io || record.kind == vboard::AccessKind::Mem) {
                accesses_.push_back(record);
            }
        });
    }

    ~PoweredDeviceBoard() {
        session_.reset();
        HostBoard().PowerOff();
    }
    PoweredDeviceBoard(const PoweredDeviceBoard&) = delete;
    PoweredDeviceBoard& operator=(const PoweredDeviceBoard&) = delete;

    vboard::Board& board() { return board_; }
    vboard::BoardModels& models() { return board_.models(); }

    // The port and memory accesses of the last call Timed ran, in order.
    const std::vector<vboard::TraceRecord>& Accesses() const { return accesses_; }

    // Runs one module call; a throw from the board, or virtual time past `boundNs`, is a finding
    // named `what`.
    template <typename Call>
    auto Timed(const char* what, uint64_t boundNs, Call&& call) {
        accesses_.clear();
        const uint64_t start = board_.clock().Now();
        try {
            if constexpr (std::is_void_v<decltype(call())>) {
                call();
                CheckTime(what, start, boundNs);
            } else {
                auto result = call();
                CheckTime(what, start, boundNs);
                return result;
            }
        } catch (const std::exception& e) {
            Finding(std::string(what) + ": the board stopped it: " + e.what());
        }
    }

private:
    static vboard::Scenario Prepared(vboard::Scenario scenario) {
        KnowTscFrequency(scenario);
        return scenario;
    }
    void CheckTime(const char* what, uint64_t start, uint64_t boundNs) {
        const uint64_t took = board_.clock().Now() - start;
        if (took > boundNs) {
            Finding(std::string(what) + " took " + std::to_string(took) +
                    " ns of virtual time, over its bound of " + std::to_string(boundNs));
        }
    }

    vboard::Board& board_;
    std::unique_ptr<vboard::BootSession> session_;
    std::vector<vboard::TraceRecord> accesses_;
};

} // namespace fuzz
