// The memory modules' SPD EEPROMs and the reads the memory code asks for: each slot's part (DDR4
// and LPDDR4 in a 512-byte EE1004 with page selection, DDR3 and LPDDR3 in a 256-byte part) from
// a plausible image of its type with the input's bytes over it, at its slot's address or another,
// and then a few calls of the module's services as the memory code makes them: `ReadSpd` with
// the input's mode, address and three tables (rows, sizes, a size that cuts a row, a null table
// of no rows), `ReadSpdRange` with any offset and length, and the SMBus byte and word services.
//
// A call fails the input on a sanitizer report (the buffer and every table are heap blocks of
// exactly the size the call is given), on anything the board throws, on a call that takes more
// than a second of virtual time (a fault-free read of a whole part takes under 10 ms), and on a
// result that disagrees with the part: `ReadSpd` against the memory code's own account of the
// read (memorycode/SpdReadExpectation.h), `ReadSpdRange` against the bytes and its refusal rule,
// the SMBus services against the part's bytes and whether anything answers at the address.
#include "PoweredDeviceBoard.h"
#include "devices/BoardModels.h"
#include "devices/SpdImage.h"
#include "memory/MemoryInitServices.h"
#include "memory/SmbusServices.h"
#include "memory/SpdRead.h"
#include "memorycode/SpdReadExpectation.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using fuzz::Hex;

constexpr uint64_t CALL_BOUND_NS = 1'000'000'000;
constexpr size_t MAX_CALLS = 6;
constexpr size_t MAX_ROWS = 12;
constexpr size_t MAX_PATCHES = 24;
constexpr size_t MAX_RUN = 64;
constexpr uint8_t SLOT_ADDRESS_0 = 0xA0; // slot n at 0xA0 + 2n, as the board wires them

constexpr vboard::DramType TYPES[] = {vboard::DramType::Ddr4, vboard::DramType::Lpddr4,
                                      vboard::DramType::Ddr3, vboard::DramType::Lpddr3};

// The part that answers at an 8-bit address: an SPD module, nothing, or another device whose
// answers this target does not predict (the FRU EEPROM, the page selection).
enum class Answerer { Spd, Nobody, Other };

struct Parts {
    vboard::BoardModels& models;

    const vboard::SpdEeprom* SpdAt(uint8_t address8) const {
        for (uint8_t slot = 0; slot < vboard::SPD_SLOT_COUNT; ++slot) {
            const auto at = models.spd().AddressOf(slot);
            if (at && *at >> 1 == address8 >> 1) {
                return models.spd().InSlot(slot);
            }
        }
        return nullptr;
    }
    Answerer At(uint8_t address8) const {
        if (SpdAt(address8) != nullptr) {
            return Answerer::Spd;
        }
        return models.smbusBus().At(address8 >> 1) == nullptr ? Answerer::Nobody : Answerer::Other;
    }
    // SPD byte `offset` (0..511) as a read that selects its page first gets it.
    std::optional<uint8_t> Byte(uint8_t address8, uint32_t offset) const {
        const vboard::SpdEeprom* part = SpdAt(address8);
        if (part == nullptr) {
            return std::nullopt;
        }
        return part->ByteAt(static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset));
    }
};

vboard::Scenario ScenarioFrom(FuzzedDataProvider& in) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    std::vector<vboard::SpdModuleScenario> modules;
    const auto populated = in.ConsumeIntegral<uint8_t>();
    for (uint8_t slot = 0; slot < vboard::SPD_SLOT_COUNT; ++slot) {
        if ((populated >> slot & 1) == 0) {
            continue;
        }
        vboard::SpdImage image = vboard::PlausibleSpdImage(TYPES[in.ConsumeIntegralInRange(0, 3)]);
        const size_t patches = in.ConsumeIntegralInRange<size_t>(0, MAX_PATCHES);
        for (size_t i = 0; i < patches; ++i) {
            image[in.ConsumeIntegralInRange<size_t>(0, image.size() - 1)] =
                in.ConsumeIntegral<uint8_t>();
        }
        if (in.ConsumeBool()) {
            const size_t at = in.ConsumeIntegralInRange<size_t>(0, image.size() - 1);
            const auto run = in.ConsumeBytes<uint8_t>(
                in.ConsumeIntegralInRange<size_t>(0, std::min(MAX_RUN, image.size() - at)));
            std::copy(run.begin(), run.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
        }
        const auto address = in.ConsumeBool() ? static_cast<uint8_t>(SLOT_ADDRESS_0 + 2 * slot)
                                              : in.ConsumeIntegral<uint8_t>();
        modules.push_back({slot, address, {image.begin(), image.end()}});
    }
    scenario.memory.spd = std::move(modules);
    return scenario;
}

// An SMBus address as the memory code passes it: mostly a slot's, sometimes any byte.
uint8_t AddressFrom(FuzzedDataProvider& in) {
    const auto pick = in.ConsumeIntegralInRange(0, 5);
    return pick < 4 ? static_cast<uint8_t>(SLOT_ADDRESS_0 + 2 * pick)
                    : in.ConsumeIntegral<uint8_t>();
}

uint16_t OffsetFrom(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<uint16_t>(0, 511)
                            : in.ConsumeIntegral<uint16_t>();
}

// A table as the memory code hands it: its rows, and a size in bytes that may cut the last row.
struct Table {
    std::vector<uint8_t> bytes; // exactly `size` bytes
    std::vector<vboard::SpdReadRow> rows;
    bool null = false; // passed as a null pointer (no whole row)

    const SpdRangeEntry* Pointer() const {
        return null ? nullptr : reinterpret_cast<const SpdRangeEntry*>(bytes.data());
    }
    auto Size() const { return static_cast<uint32_t>(bytes.size()); }
};

Table TableFrom(FuzzedDataProvider& in) {
    Table table;
    const size_t rows = in.ConsumeIntegralInRange<size_t>(0, MAX_ROWS);
    for (size_t i = 0; i < rows; ++i) {
        SpdRangeEntry entry{};
        entry.Start = OffsetFrom(in);
        entry.End = in.ConsumeBool()
                        ? static_cast<uint16_t>(entry.Start + in.ConsumeIntegralInRange(0, 15))
                        : OffsetFrom(in);
        entry.ModeMask = in.ConsumeIntegral<uint8_t>();
        const auto* raw = reinterpret_cast<const uint8_t*>(&entry);
        table.bytes.insert(table.bytes.end(), raw, raw + sizeof(entry));
        table.rows.push_back({entry.Start, entry.End, entry.ModeMask});
    }
    // A size that ends within the last row leaves that row out.
    const size_t cut = in.ConsumeIntegralInRange<size_t>(0, table.rows.empty() ? 0 : 7);
    table.bytes.resize(table.bytes.size() - cut);
    if (cut != 0) {
        table.rows.pop_back();
    }
    table.bytes.shrink_to_fit();
    table.null = table.bytes.size() < sizeof(SpdRangeEntry) && in.ConsumeBool();
    return table;
}

void CheckReadSpd(fuzz::PoweredDeviceBoard& board, const Parts& parts, FuzzedDataProvider& in) {
    const auto mode = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 1)
                                       : in.ConsumeIntegral<uint32_t>();
    const uint8_t address8 = AddressFrom(in);
    // The address is a 32-bit stack word of which the service uses the low byte.
    const uint32_t address =
        in.ConsumeBool() ? address8 : in.ConsumeIntegral<uint32_t>() << 8 | address8;
    const Table tables[3] = {TableFrom(in), TableFrom(in), TableFrom(in)};
    std::vector<uint8_t> buffer(SPD_IMAGE_BYTES, 0);
    const uint32_t result = board.Timed("ReadSpd", CALL_BOUND_NS, [&] {
        return ReadSpd(mode, address, buffer.data(), tables[0].Pointer(), tables[0].Size(),
                       tables[1].Pointer(), tables[1].Size(), tables[2].Pointer(),
                       tables[2].Size());
    });
    if (parts.At(address8) == Answerer::Other) {
        return;
    }
    const vboard::SpdByteSource source = [&](uint32_t offset) {
        return parts.Byte(address8, offset);
    };
    const std::span<const vboard::SpdReadRow> spans[3] = {tables[0].rows, tables[1].rows,
                                                          tables[2].rows};
    const vboard::SpdReadOutcome expected = vboard::ExpectedSpdRead(mode, source, spans);
    if (result != expected.result) {
        fuzz::Finding("ReadSpd in mode " + Hex(mode) + " at " + Hex(address8) + " returned " +
                      std::to_string(result) + ", the part gives " +
                      std::to_string(expected.result));
    }
    for (uint32_t i = 0; i < SPD_IMAGE_BYTES; ++i) {
        if (buffer[i] != expected.buffer[i]) {
            fuzz::Finding("ReadSpd in mode " + Hex(mode) + " at " + Hex(address8) + ": byte " +
                          std::to_string(i) + " is " + Hex(buffer[i]) + ", the part gives " +
                          Hex(expected.buffer[i]));
        }
    }
}

void CheckReadSpdRange(fuzz::PoweredDeviceBoard& board, const Parts& parts,
                       FuzzedDataProvider& in) {
    constexpr uint8_t UNTOUCHED = 0xEE;
    const uint8_t address = AddressFrom(in);
    const uint32_t offset = in.ConsumeBool() ? OffsetFrom(in) : in.ConsumeIntegral<uint32_t>();
    const uint32_t length = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 512)
                                             : in.ConsumeIntegral<uint32_t>();
    const bool refused = uint64_t{offset} + length >= SPD_IMAGE_BYTES;
    // Room for exactly the range when it is readable; a refused one must write nothing.
    std::vector<uint8_t> destination(refused || length == 0 ? 1 : length, UNTOUCHED);
    uint8_t page = in.ConsumeBool() ? SPD_PAGE_UNKNOWN : parts.models.spd().page().page;
    const StatusCode status = board.Timed("ReadSpdRange", CALL_BOUND_NS, [&] {
        return ReadSpdRange(address, destination.data(), offset, length, &page);
    });
    const std::string call =
        "ReadSpdRange(" + Hex(address) + ", " + Hex(offset) + ", " + Hex(length) + ")";
    if (status != (refused ? STATUS_DEVICE_ERROR : STATUS_SUCCESS)) {
        fuzz::Finding(call + " returned " + Hex(status));
    }
    if (refused || parts.At(address) == Answerer::Other) {
        for (uint8_t byte : destination) {
            if (refused && byte != UNTOUCHED) {
                fuzz::Finding(call + " was refused and wrote its destination");
            }
        }
        return;
    }
    bool failed = false;
    for (uint32_t i = 0; i < length; ++i) {
        const std::optional<uint8_t> byte = parts.Byte(address, offset + i);
        const uint8_t expected = failed ? UNTOUCHED : byte.value_or(0);
        failed = failed || !byte;
        if (destination[i] != expected) {
            fuzz::Finding(call + ": byte " + std::to_string(i) + " is " + Hex(destination[i]) +
                          ", the part gives " + Hex(expected));
        }
    }
}

// SmbusReadByte and SmbusReadWord on any address word; a byte or word write to the page
// selection or to a part.
void CheckSmbusService(fuzz::PoweredDeviceBoard& board, const Parts& parts,
                       FuzzedDataProvider& in) {
    const auto service = in.ConsumeIntegralInRange(0, 2);
    const uint8_t slave = service == 2 && in.ConsumeBool()
                              ? (in.ConsumeBool() ? SPD_PAGE_SELECT_0 : SPD_PAGE_SELECT_1)
                              : AddressFrom(in);
    const auto command = in.ConsumeIntegral<uint8_t>();
    const uint32_t other = in.ConsumeBool() ? in.ConsumeIntegral<uint32_t>() & 0xFFFF0000u : 0;
    const uint32_t addressWord = other | uint32_t{command} << 8 | slave;
    const bool pec = SMBUS_ADDRESS_PEC.Get(addressWord) != 0;
    const auto value = in.ConsumeIntegral<uint32_t>();
    const uint8_t page = parts.models.spd().page().page;
    StatusCode status = 0xFFFFFFFF;
    const uint16_t got = board.Timed("an SMBus service", CALL_BOUND_NS, [&] {
        switch (service) {
        case 0:
            return SmbusReadByte(addressWord, &status);
        case 1:
            return SmbusReadWord(addressWord, &status);
        default:
            return SmbusWriteByte(addressWord, value, &status);
        }
    });
    const std::string call = std::string(service == 0   ? "SmbusReadByte("
                                         : service == 1 ? "SmbusReadWord("
                                                        : "SmbusWriteByte(") +
                             Hex(addressWord) + ")";
    const bool read = service != 2 || (slave & SMBUS_ADDRESS_READ) != 0;
    const Answerer answerer = parts.At(slave);
    if (answerer == Answerer::Nobody) {
        if (status != STATUS_DEVICE_ERROR) {
            fuzz::Finding(call + " to an address nothing answers reported " + Hex(status));
        }
        return;
    }
    if (answerer == Answerer::Other) {
        return;
    }
    if (!read) {
        // The parts are write-protected but take every byte.
        if (status != STATUS_SUCCESS || got != (value & 0xFF)) {
            fuzz::Finding(call + " reported " + Hex(status) + " and " + Hex(got));
        }
        return;
    }
    const vboard::SpdEeprom& part = *parts.SpdAt(slave);
    uint16_t expected = part.ByteAt(page, command);
    if (service == 1) {
        expected |= uint16_t{part.ByteAt(page, static_cast<uint8_t>(command + 1))} << 8;
    }
    // A part knows no PEC: the byte it sends in its place seldom matches.
    const bool statusFits = status == STATUS_SUCCESS || (pec && status == STATUS_CRC_ERROR);
    if (!statusFits || got != expected) {
        fuzz::Finding(call + " reported " + Hex(status) + " and " + Hex(got) + ", the part holds " +
                      Hex(expected));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    fuzz::PoweredDeviceBoard board(ScenarioFrom(in));
    const Parts parts{board.models()};
    for (size_t call = 0; call < MAX_CALLS && in.remaining_bytes() != 0; ++call) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
        case 1:
            CheckReadSpd(board, parts, in);
            break;
        case 2:
            CheckReadSpdRange(board, parts, in);
            break;
        default:
            CheckSmbusService(board, parts, in);
            break;
        }
    }
    return 0;
}
