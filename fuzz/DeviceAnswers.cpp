// The SMBus host controller's and the serial-I/O I2C controller's answers, as the module's code
// meets them: the input scripts what the controller's registers read (devices/ReadScript.h:
// status sequences, bits stuck for a while or for good, bits that flap, device errors and NAKs,
// bus errors and arbitration loss, done bits that come early or late, wrong data bytes) and
// then calls one of the module's pieces that drive that controller:
//  - the SMBus services of the memory code (`SmbusExecute` through `SmbusReadByte`,
//    `SmbusReadWord`, `SmbusWriteByte`, `SmbusWriteWord`, any address word, PEC or not), and
//    its mode-1 `ReadSpd` of a whole part;
//  - board identification's FRU reads: `SmbusI2cRead` of up to 22 bytes, or the whole
//    `DetectBoard`;
//  - the I2C expander driver: `I2cWrite4` to any address, or `ConfigureBoardExpander` for a board
//    with expanders.
//
// An input fails on a sanitizer report (every buffer is a heap block of exactly its size), on
// anything the board throws, on a call that takes longer in virtual time than the module's own
// bounds allow, and on a result the controller's answers contradict: a service that reports
// success where the status it read showed an error, or a timeout where the status showed done;
// data other than what the data registers read; a FRU byte taken without byte done; an I2C write
// that reports success after an abort was read or before the controller read as disabled; a
// FRU read or board identification that leaves a transaction holding the bus, or no board, or
// the SMBus controller enabled; a mode-1 read of a whole SPD part that fails (single bytes may,
// the read may not).
//
// Throughput: the holds of one script add up to at most 70,000 reads, past every wait's bound
// of the memory services (5000 polls) and the I2C driver (its 80 ms deadline), and one step may
// hold for good where a single wait ends it: the memory services, the SPD read, one I2C write.
// Board identification waits up to a million polls (10 s) per byte, and its holds add up to
// 20,000 reads, so an input costs milliseconds; the running-out of those long waits is the
// scenario tests' (`[smbus] stuck_busy`, `byte_done_limit`).
#include "PoweredDeviceBoard.h"
#include "devices/BoardModels.h"
#include "devices/I2cHostController.h"
#include "devices/SmbusHostController.h"
#include "devices/SpdImage.h"
#include "gpio/BoardExpander.h"
#include "gpio/I2cDriver.h"
#include "identification/BoardDetection.h"
#include "identification/BoardNameTable.h"
#include "identification/FruSmbus.h"
#include "memory/MemoryInitServices.h"
#include "memory/SmbusServices.h"
#include "memory/SpdRead.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using fuzz::Hex;
using vboard::AccessDir;
using vboard::AccessKind;
using vboard::ScriptedRead;
using vboard::TraceRecord;

// A TSC at 20 GHz makes the I2C driver's deadline of 1.6e9 ticks 80 ms of virtual time.
constexpr uint64_t TSC_HZ = 20'000'000'000;
constexpr size_t MAX_STEPS = 16;
// The reads all holds of a script take together.
constexpr uint32_t HOLD_BUDGET = 70'000;
constexpr uint32_t FRU_HOLD_BUDGET = 20'000;
constexpr uint32_t I2C_BASE = 0xFE028000;
constexpr uint8_t SPD_SLOT_0_ADDRESS = 0xA0; // a DDR4 module there for the SPD read

// Holds of 0..223 reads, long ones around each wait's bound, and (the last eight codes) for good.
constexpr uint32_t SHORT_HOLDS = 224;
constexpr uint32_t LONG_HOLDS[] = {250, 999, 1000, 1001, 4999, 5000, 5001, 65536};
static_assert(SHORT_HOLDS + 3 * std::size(LONG_HOLDS) == 248);

// A script for a device whose registers the module reads at `offsets` (any other offset in
// `span` now and then). Its holds add up to at most `budget` reads, so that an input costs at
// most so many polls, and one step may hold for good where `forever` allows.
std::vector<ScriptedRead> ScriptFrom(FuzzedDataProvider& in, const std::vector<uint32_t>& offsets,
                                     uint32_t span, unsigned width, uint32_t budget, bool forever) {
    std::vector<ScriptedRead> steps(in.ConsumeIntegralInRange<size_t>(0, MAX_STEPS));
    for (ScriptedRead& step : steps) {
        const auto pick = in.ConsumeIntegralInRange<size_t>(0, offsets.size());
        step.offset = pick < offsets.size()
                          ? offsets[pick]
                          : in.ConsumeIntegralInRange<uint32_t>(0, span - 1) & ~(width / 8 - 1);
        // Mostly one bit, else any mask of the register's width.
        step.mask = in.ConsumeBool()
                        ? uint64_t{1} << in.ConsumeIntegralInRange<unsigned>(0, width - 1)
                        : in.ConsumeIntegral<uint64_t>() & vboard::AllOnes(width);
        step.value = in.ConsumeBool() ? step.mask : in.ConsumeIntegral<uint64_t>() & step.mask;
        // Mostly short holds: a long one costs the whole wait it outlasts.
        const auto hold = in.ConsumeIntegral<uint8_t>();
        if (hold >= SHORT_HOLDS + 3 * std::size(LONG_HOLDS) && forever) {
            step.reads.reset();
            forever = false;
            continue;
        }
        const uint32_t reads = hold < SHORT_HOLDS ? hold
                               : hold < SHORT_HOLDS + 3 * std::size(LONG_HOLDS)
                                   ? LONG_HOLDS[(hold - SHORT_HOLDS) / 3]
                                   : budget;
        step.reads = std::min(reads, budget);
        budget -= *step.reads;
    }
    return steps;
}

// The registers the module reads, the polled ones more often than the others.
const std::vector<uint32_t> SMBUS_READ_PORTS = {
    SMBUS_HOST_STATUS, SMBUS_HOST_STATUS, SMBUS_HOST_STATUS,        SMBUS_HOST_CONTROL,
    SMBUS_HOST_DATA0,  SMBUS_HOST_DATA1,  vboard::SMBUS_BLOCK_DATA, SMBUS_AUX_STATUS};
const std::vector<uint32_t> I2C_READ_REGISTERS = {
    vboard::I2C_CONTROL,          vboard::I2C_RAW_INTERRUPT_STATUS,
    vboard::I2C_CLEAR_INTERRUPTS, vboard::I2C_CLEAR_TX_ABORT,
    vboard::I2C_ENABLE,           vboard::I2C_STATUS,
    vboard::I2C_STATUS,           vboard::I2C_ENABLE_STATUS,
    vboard::I2C_ENABLE_STATUS};

// The accesses of one call, filtered.
struct Accesses {
    const std::vector<TraceRecord>& all;

    std::vector<const TraceRecord*> Of(AccessKind kind, AccessDir dir, uint32_t address) const {
        std::vector<const TraceRecord*> found;
        for (const TraceRecord& r : all) {
            if (r.kind == kind && r.dir == dir && r.address == address) {
                found.push_back(&r);
            }
        }
        return found;
    }
};

Accesses LastCall(const fuzz::PoweredDeviceBoard& board) {
    return {board.Accesses()};
}

// ---- the memory code's SMBus services -------------------------------------------------------

// One transaction: 5000 polls 10 us apart; a stall overshoots by the TSC reads that end it (1 us
// each), and a poll is a port read.
constexpr uint64_t SMBUS_SERVICE_NS =
    SMBUS_COMPLETION_WAIT.Attempts * (SMBUS_COMPLETION_WAIT.StallUs + 3) * 1000ull + 1'000'000;

// What SmbusExecute must report, from the host status it read: in use or busy at the start is a
// controller not ready; the first status after the start with a done, error or byte-done bit
// ends the wait (an error bit making it a device or CRC error, as the auxiliary status says);
// none within the bound is a timeout.
void CheckSmbusService(fuzz::PoweredDeviceBoard& board, FuzzedDataProvider& in) {
    const auto service = in.ConsumeIntegralInRange(0, 3);
    const uint32_t addressWord = in.ConsumeIntegral<uint32_t>();
    const uint32_t value = in.ConsumeIntegral<uint32_t>();
    constexpr uint16_t BASE = fuzz::SMBUS_IO_BASE;
    StatusCode status = 0xFFFFFFFF;
    const uint16_t got = board.Timed("an SMBus service", SMBUS_SERVICE_NS, [&] {
        switch (service) {
        case 0:
            return SmbusReadByte(addressWord, &status);
        case 1:
            return SmbusReadWord(addressWord, &status);
        case 2:
            return SmbusWriteByte(addressWord, value, &status);
        default:
            return SmbusWriteWord(addressWord, value, &status);
        }
    });
    const Accesses calls = LastCall(board);
    const std::string call = "SMBus service " + std::to_string(service) + "(" + Hex(addressWord) +
                             ", " + Hex(value) + ")";
    const auto statusReads = calls.Of(AccessKind::Io, AccessDir::Read, BASE + SMBUS_HOST_STATUS);
    const auto starts = calls.Of(AccessKind::Io, AccessDir::Write, BASE + SMBUS_HOST_CONTROL);
    if (statusReads.empty()) {
        fuzz::Finding(call + " never read the host status");
    }
    const auto first = static_cast<uint8_t>(statusReads[0]->value);
    if ((first & (SMBUS_STATUS_IN_USE | SMBUS_STATUS_HOST_BUSY)) != 0) {
        const uint32_t data = service == 0 || service == 1 ? 0
                              : service == 2               ? value & 0xFF
                                                           : value & 0xFFFF;
        if (status != STATUS_TIMEOUT || got != data || !starts.empty()) {
            fuzz::Finding(call + ": the controller read " + Hex(first) + " at the start, and the " +
                          "service reported " + Hex(status) + " and " + Hex(got) +
                          (starts.empty() ? "" : " after starting a transaction"));
        }
        return;
    }
    if (starts.size() != 1) {
        fuzz::Finding(call + ": " + std::to_string(starts.size()) + " writes of host control");
    }
    const uint64_t started = starts[0]->seq;
    std::vector<uint8_t> polled;
    for (const TraceRecord* r : statusReads) {
        if (r->seq > started) {
            polled.push_back(static_cast<uint8_t>(r->value));
        }
    }
    const auto ended = std::find_if(polled.begin(), polled.end(), [](uint8_t s) {
        return (s & SMBUS_STATUS_TRANSACTION_ENDED) != 0;
    });
    StatusCode expected = STATUS_SUCCESS;
    if (ended == polled.end()) {
        expected = STATUS_TIMEOUT;
        if (polled.size() != SMBUS_COMPLETION_WAIT.Attempts) {
            fuzz::Finding(call + " gave up after " + std::to_string(polled.size()) + " polls");
        }
    } else {
        if (ended + 1 != polled.end()) {
            fuzz::Finding(call + " polled on after the status read " + Hex(*ended));
        }
        if ((*ended & SMBUS_STATUS_ERRORS) != 0) {
            const auto aux = calls.Of(AccessKind::Io, AccessDir::Read, BASE + SMBUS_AUX_STATUS);
            const bool crc = !aux.empty() && (aux[0]->value & SMBUS_AUX_STATUS_CRC_ERROR) != 0;
            expected = crc ? STATUS_CRC_ERROR : STATUS_DEVICE_ERROR;
        }
    }
    const auto high = calls.Of(AccessKind::Io, AccessDir::Read, BASE + SMBUS_HOST_DATA1);
    const auto low = calls.Of(AccessKind::Io, AccessDir::Read, BASE + SMBUS_HOST_DATA0);
    if (high.size() != 1 || low.size() != 1) {
        fuzz::Finding(call + " read the data registers " + std::to_string(high.size()) + " and " +
                      std::to_string(low.size()) + " times");
    }
    const auto data = static_cast<uint16_t>(high[0]->value << 8 | low[0]->value);
    if (status != expected || got != data) {
        fuzz::Finding(call + " reported " + Hex(status) + " and " + Hex(got) +
                      "; the controller's status " + Hex(ended == polled.end() ? 0 : *ended) +
                      " gives " + Hex(expected) + ", its data registers " + Hex(data));
    }
}

// The memory code's mode-1 read of a whole part: SMBus errors on single bytes leave zeros and
// end their range, never the read, so ReadSpd answers 1 whatever the controller says.
void CheckSpdRead(fuzz::PoweredDeviceBoard& board, FuzzedDataProvider& in) {
    const SpdRangeEntry row{0, 510, 0x02, {}};
    std::vector<uint8_t> buffer(SPD_IMAGE_BYTES, 0);
    const uint8_t address = in.ConsumeBool() ? SPD_SLOT_0_ADDRESS : in.ConsumeIntegral<uint8_t>();
    // Every byte and page selection one transaction, 511 bytes and byte 336 again.
    constexpr uint64_t BOUND_NS = (1 + 512 + 2) * SMBUS_SERVICE_NS;
    const uint32_t result = board.Timed("ReadSpd", BOUND_NS, [&] {
        return ReadSpd(1, address, buffer.data(), &row, sizeof(row), &row, sizeof(row), &row,
                       sizeof(row));
    });
    if (result != 1) {
        fuzz::Finding("ReadSpd of the whole part at " + Hex(address) + " returned " +
                      std::to_string(result));
    }
}

// ---- board identification's FRU reads -------------------------------------------------------

constexpr uint16_t FRU_STATUS = FRU_SMBUS_IO_BASE + SMBUS_HOST_STATUS;
constexpr uint16_t FRU_BLOCK_DATA = FRU_SMBUS_IO_BASE + vboard::SMBUS_BLOCK_DATA;

// Board identification's waits: a million polls of two port accesses, each 10 us apart (a stall
// overshoots by the TSC reads that end it).
constexpr uint64_t FRU_WAIT_NS = 1'000'000ull * 15'000;

void CheckFruRead(fuzz::PoweredDeviceBoard& board, FuzzedDataProvider& in) {
    const auto offset = in.ConsumeIntegral<uint8_t>();
    const auto count = in.ConsumeIntegralInRange<uint8_t>(0, FRU_NAME_BUFFER_SIZE);
    std::vector<uint8_t> buffer(std::max<size_t>(count, 1), 0);
    const StatusCode status = board.Timed("SmbusI2cRead", FRU_WAIT_NS * (1 + count), [&] {
        return SmbusI2cRead(offset, count, buffer.data());
    });
    const std::string call =
        "SmbusI2cRead(" + Hex(offset) + ", " + std::to_string(count) + ") reported " + Hex(status);
    const Accesses calls = LastCall(board);
    const auto statusReads = calls.Of(AccessKind::Io, AccessDir::Read, FRU_STATUS);
    const auto blockReads = calls.Of(AccessKind::Io, AccessDir::Read, FRU_BLOCK_DATA);
    // Every byte taken was signalled by the status read just before it.
    for (const TraceRecord* byte : blockReads) {
        const TraceRecord* before = nullptr;
        for (const TraceRecord* s : statusReads) {
            before = s->seq < byte->seq ? s : before;
        }
        if (before == nullptr || (before->value & SMBUS_STATUS_BYTE_DONE) == 0) {
            fuzz::Finding(call + ": took a byte after the status " +
                          Hex(before == nullptr ? 0 : before->value));
        }
    }
    if (status == STATUS_SUCCESS) {
        if (board.models().smbusHost().Running()) {
            fuzz::Finding(call + " and left its transaction holding the bus");
        }
        // No hold outlasts a million polls, so no byte's wait ran out: each arrived in order.
        if (blockReads.size() != count) {
            fuzz::Finding(call + " after " + std::to_string(blockReads.size()) + " bytes");
        }
        for (size_t j = 0; j < blockReads.size() && j < count; ++j) {
            if (buffer[j] != static_cast<uint8_t>(blockReads[j]->value)) {
                fuzz::Finding(call + ": byte " + std::to_string(j) + " is " + Hex(buffer[j]) +
                              ", the controller gave " + Hex(blockReads[j]->value));
            }
        }
    } else if (status == STATUS_DEVICE_ERROR) {
        const bool error = std::any_of(statusReads.begin(), statusReads.end(), [](auto* r) {
            return (r->value & (SMBUS_STATUS_DEVICE_ERROR | SMBUS_STATUS_BUS_ERROR)) != 0;
        });
        if (!error) {
            fuzz::Finding(call + " while no status read showed an error");
        }
    } else {
        fuzz::Finding(call + ", which no hold shorter than a million polls can give");
    }
}

void CheckBoardDetection(fuzz::PoweredDeviceBoard& board) {
    PlatformInfo record{};
    record.BoardIdPending = 1;
    // Four reads, the last of up to 22 bytes, each wait bounded.
    board.Timed("DetectBoard", FRU_WAIT_NS * (8 + 4 + FRU_NAME_BUFFER_SIZE),
                [&] { DetectBoard(&record); });
    constexpr uint16_t KNOWN[] = {0x57, 0x56, 0x55, 0x54, 0x58, BOARD_ID_DEFAULT};
    if (std::find(std::begin(KNOWN), std::end(KNOWN), record.BoardId) == std::end(KNOWN)) {
        fuzz::Finding("DetectBoard left BoardId " + Hex(record.BoardId));
    }
    if ((record.BoardIdPending == 0) == (record.BoardId == BOARD_ID_DEFAULT)) {
        fuzz::Finding("DetectBoard left BoardId " + Hex(record.BoardId) + " with BoardIdPending " +
                      std::to_string(record.BoardIdPending));
    }
    constexpr uint32_t SMBUS_CONFIG = 0xE0000000 + (31u << 15) + (4u << 12);
    vboard::Bus& bus = board.board().bus();
    if ((bus.MemRead(SMBUS_CONFIG + 0x04, 8) & 1) != 0 ||
        (bus.MemRead(SMBUS_CONFIG + 0x40, 8) & 1) != 0 ||
        bus.MemRead(SMBUS_CONFIG + 0x20, 32) != (fuzz::SMBUS_IO_BASE | 1)) {
        fuzz::Finding("DetectBoard left the SMBus controller enabled or moved");
    }
    // Its answers here show no error, so every read ran to its last byte.
    if (board.models().smbusHost().Running()) {
        fuzz::Finding("DetectBoard left a transaction holding the SMBus");
    }
}

// ---- the I2C expander driver ----------------------------------------------------------------

// One I2cWrite4: the TSC deadline, then the wait for the controller to report disabled (1000
// reads 10 us apart, 13 ms with the stalls' overshoot), with room for the accesses around them.
constexpr uint64_t I2C_WRITE_NS = I2C_TSC_DEADLINE * 1'000'000'000ull / TSC_HZ + 17'000'000;

void CheckI2cWrite(fuzz::PoweredDeviceBoard& board, FuzzedDataProvider& in) {
    const auto pick = in.ConsumeIntegralInRange(0, 2);
    const uint8_t address = pick < 2 ? static_cast<uint8_t>(EXPANDER_FIRST_ADDRESS + pick)
                                     : in.ConsumeIntegral<uint8_t>();
    uint8_t bytes[I2C_WRITE_LENGTH];
    for (uint8_t& byte : bytes) {
        byte = in.ConsumeIntegral<uint8_t>();
    }
    const StatusCode status = board.Timed("I2cWrite4", I2C_WRITE_NS, [&] {
        return I2cWrite4(GetSerialIoI2cBase(EXPANDER_I2C_CONTROLLER), address, bytes);
    });
    const std::string call = "I2cWrite4(" + Hex(address) + ") reported " + Hex(status);
    const Accesses calls = LastCall(board);
    const auto reg = [&](uint32_t offset, AccessDir dir) {
        return calls.Of(AccessKind::Mem, dir, I2C_BASE + offset);
    };
    const auto control = reg(vboard::I2C_CONTROL, AccessDir::Read);
    const bool absent =
        !control.empty() && (control[0]->value == 0 || control[0]->value == 0xFFFFFFFF);
    const auto aborts = reg(vboard::I2C_RAW_INTERRUPT_STATUS, AccessDir::Read);
    const bool abortSeen = std::any_of(aborts.begin(), aborts.end(), [](auto* r) {
        return (r->value & vboard::I2C_INTERRUPT_TX_ABORT) != 0;
    });
    const auto enableStatus = reg(vboard::I2C_ENABLE_STATUS, AccessDir::Read);
    if (status == STATUS_SUCCESS) {
        const auto queued = reg(vboard::I2C_DATA_COMMAND, AccessDir::Write);
        bool sent = queued.size() == I2C_WRITE_LENGTH;
        for (size_t i = 0; sent && i < I2C_WRITE_LENGTH; ++i) {
            const uint32_t stop = i + 1 == I2C_WRITE_LENGTH ? vboard::I2C_DATA_STOP : 0;
            sent = queued[i]->value == (stop | bytes[i]);
        }
        const bool idleAfter =
            std::any_of(calls.all.begin(), calls.all.end(), [&](const TraceRecord& r) {
                return !queued.empty() && r.seq > queued.back()->seq && r.kind == AccessKind::Mem &&
                       r.dir == AccessDir::Read && r.address == I2C_BASE + vboard::I2C_STATUS &&
                       (r.value & vboard::I2C_STATUS_ACTIVITY) == 0;
            });
        const bool disabled = !enableStatus.empty() && (enableStatus.back()->value & 1) == 0;
        if (absent || abortSeen || !sent || !idleAfter || !disabled) {
            fuzz::Finding(call + (absent ? " from an absent controller" : "") +
                          (abortSeen ? " after reading an abort" : "") +
                          (sent ? "" : " without queuing its four bytes") +
                          (idleAfter ? "" : " without an idle status after the last byte") +
                          (disabled ? "" : " without the controller reading disabled"));
        }
    } else if (status == STATUS_DEVICE_ERROR) {
        if (!absent && !abortSeen) {
            fuzz::Finding(call + " with the controller present and no abort read");
        }
    } else if (status != STATUS_TIMEOUT) {
        fuzz::Finding(call);
    }
}

void CheckBoardExpander(fuzz::PoweredDeviceBoard& board, FuzzedDataProvider& in) {
    PlatformInfo record{};
    record.BoardId = in.ConsumeBool() ? 10 : 4;
    const StatusCode status = board.Timed("ConfigureBoardExpander", 6 * I2C_WRITE_NS,
                                          [&] { return ConfigureBoardExpander(&record); });
    if (status != STATUS_SUCCESS && status != STATUS_DEVICE_ERROR && status != STATUS_TIMEOUT) {
        fuzz::Finding("ConfigureBoardExpander reported " + Hex(status));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.tscHz = TSC_HZ;
    const auto piece = in.ConsumeIntegralInRange(0, 6);
    const bool smbus = piece < 5;
    // Board identification's waits of a million polls, and the expanders' six transactions each
    // bounded by its deadline, take no hold for good.
    const bool identification = piece == 2 || piece == 3;
    const bool forever = !identification && piece != 6;
    const uint32_t budget = identification ? FRU_HOLD_BUDGET : HOLD_BUDGET;
    if (piece == 4) {
        const vboard::SpdImage ddr4 = vboard::PlausibleSpdImage(vboard::DramType::Ddr4);
        scenario.memory.spd = {{0, SPD_SLOT_0_ADDRESS, {ddr4.begin(), ddr4.end()}}};
    }
    if (smbus) {
        scenario.smbusReadScript =
            ScriptFrom(in, SMBUS_READ_PORTS, vboard::SMBUS_IO_SIZE, 8, budget, forever);
        if (piece == 3) {
            // An error read where the controller has none ends a FRU read with its transaction
            // still running, so the next read's idle wait runs its million polls: a second of
            // wall time for the error path the single read (piece 2) covers already.
            for (ScriptedRead& step : scenario.smbusReadScript) {
                if (step.offset == SMBUS_HOST_STATUS) {
                    step.mask &= ~uint64_t{SMBUS_STATUS_DEVICE_ERROR | SMBUS_STATUS_BUS_ERROR};
                }
            }
        }
    } else {
        scenario.i2c.readScript =
            ScriptFrom(in, I2C_READ_REGISTERS, vboard::I2C_MMIO_SIZE, 32, budget, forever);
        if (in.ConsumeBool()) {
            scenario.i2c.expanders = {static_cast<uint8_t>(in.ConsumeIntegral<uint8_t>() & 0x7F)};
        }
    }
    fuzz::PoweredDeviceBoard board(std::move(scenario));
    switch (piece) {
    case 0:
    case 1:
        CheckSmbusService(board, in);
        break;
    case 2:
        CheckFruRead(board, in);
        break;
    case 3:
        CheckBoardDetection(board);
        break;
    case 4:
        CheckSpdRead(board, in);
        break;
    case 5:
        CheckI2cWrite(board, in);
        break;
    default:
        CheckBoardExpander(board, in);
        break;
    }
    return 0;
}
