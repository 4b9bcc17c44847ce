/*
 * Calls the services in the memory policy's callback block from the guest side and compares what
 * they return, and what they leave in guest memory and the device models, with values worked out
 * on the host. RunMemoryCode makes one MemoryCodeRun, whose Run maps the working memory, programs
 * the SMBus controller, finds the policy's blocks and goes through the services group by group.
 * The groups share the block addresses and the SMBus state, so FindPolicy and InitialiseSmbus have
 * to come first. A mismatch is added as text to the observation record and the run goes on; a
 * missing policy or block skips the services altogether.
 */
#include "memorycode/MemoryCode.h"

#include "bus/TimeScale.h"
#include "devices/Processor.h"
#include "memorycode/MemoryCodeLayout.h"
#include "memorycode/SpdReadExpectation.h"
#include "pi/Guids.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

namespace {

// The stand-in's guest memory, from its base.
constexpr uint32_t AT_CONTEXT = 0x0000; // CONTEXT_AREA_SIZE bytes
// The two SPD buffers take SPD_BUFFER (0x200) bytes each and lie back to back: 0x2800 + 0x200 =
// 0x2A00, and 0x2A00 + 0x200 = 0x2C00, where the tables begin. A larger buffer would run into the
// area after it.
constexpr uint32_t AT_SPD_MODE1 = 0x2800;
constexpr uint32_t AT_SPD_MODE0 = 0x2A00;
constexpr uint32_t AT_TABLES = 0x2C00; // three tables of 0x40 bytes, then the mode-1 row
// Three tables of 0x40 bytes end here: 0x2C00 + 3 * 0x40 = 0x2CC0. A table has room for eight rows
// of 8 bytes.
constexpr uint32_t AT_MODE1_ROW = 0x2CC0;
constexpr uint32_t AT_STATUS = 0x2D00;
constexpr uint32_t AT_RTC = 0x2D10; // seconds, minutes, hours, day, month; year u16 at +6
constexpr uint32_t AT_REMAINDER = 0x2D20;
constexpr uint32_t AT_MAILBOX_DATA = 0x2D30;
constexpr uint32_t AT_COMPLETION = 0x2D34;
constexpr uint32_t AT_SCRATCH = 0x3000; // 0x100 bytes for the fills and the copy
constexpr uint32_t AT_TEXT = 0x3200;
static_assert(AT_SPD_MODE1 >= AT_CONTEXT + CONTEXT_AREA_SIZE);

constexpr uint32_t SPD_BUFFER = 512;
constexpr uint32_t STATUS_SUCCESS_CODE = 0;
// 32-bit EFI status codes: bit 31 marks an error and the rest is its number, so timeout, number
// 18, is 0x80000012.
constexpr uint32_t STATUS_UNSUPPORTED_CODE = 0x80000003;
constexpr uint32_t STATUS_DEVICE_ERROR_CODE = 0x80000007;
constexpr uint32_t STATUS_TIMEOUT_CODE = 0x80000012;
constexpr uint32_t SMBUS_PEC = 1u << 22;
// An address in 8-bit form with the read/write bit clear; SmbusFailure shifts it right by one and
// looks for device 0x36.
constexpr uint8_t SPD_PAGE_0_SELECT = 0x6C;
constexpr uint32_t PCI_EXPRESS_BASE = 0xE0000000;
constexpr uint32_t MSR_MICROCODE_SIGNATURE = 0x8B;

// The checkpoints the stand-in reports, in order; DebugHook follows 0x43.
constexpr uint16_t CHECKPOINT_START = 0x0010;
constexpr uint16_t CHECKPOINT_SPD = 0x0020;
constexpr uint16_t CHECKPOINT_DEBUG_HOOK = 0x0043;
constexpr uint16_t CHECKPOINT_DONE = 0x00FF;

// The tables of the mode-0 read: in each, a mode-1 row that mode 0 passes by, then rows that
// meet the profile header of the DRAM type (DDR3 at 176, DDR4 at 384) and read past it.
constexpr SpdReadRow TABLE_OTHERS[] = {
    {0, 510, 0x02}, {0, 127, 0x01}, {176, 179, 0x01}, {180, 254, 0x01}};
constexpr SpdReadRow TABLE_DDR4[] = {
    {0, 510, 0x02}, {0, 127, 0x01}, {384, 387, 0x01}, {388, 447, 0x01}};
constexpr SpdReadRow TABLE_LPDDR3[] = {{0, 510, 0x02}, {0, 127, 0x01}, {128, 255, 0x01}};
// The mode-1 read: one row for all three tables.
constexpr SpdReadRow MODE1_ROW[] = {{0, 510, 0x02}};

// Mailbox commands of the run: one per mailbox, written and read back.
constexpr uint32_t MAILBOX_COMMAND = 0x00000A05;
constexpr uint32_t MAILBOX_DATA_BASE = 0x5A5A0000;

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The position in MEMORY_SERVICES is also the service's slot among block 5's callbacks, so the
// order of that table is part of the guest layout. A name has to match its entry exactly, since an
// unknown one yields the index past the last slot.
size_t ServiceIndex(std::string_view name) {
    return static_cast<size_t>(std::find(MEMORY_SERVICES.begin(), MEMORY_SERVICES.end(), name) -
                               MEMORY_SERVICES.begin());
}

// The result width of each service in bits; 0 for none. Destination pointers are 32.
unsigned ResultBits(std::string_view name) {
    // Services without a row, such as DebugPrint, IoDelay and SetDramResetLevel, get width 0, and
    // Call then reports no result. A row with too small a width would hide wrong upper bits, and
    // one too large would let undefined register bits into the comparison.
    constexpr std::pair<std::string_view, unsigned> WIDTHS[] = {
        {"IoRead8", 8},
        {"IoRead16", 16},
        {"IoRead32", 32},
        {"IoWrite8", 8},
        {"IoWrite16", 16},
        {"IoWrite32", 32},
        {"MmioRead8", 8},
        {"MmioRead16", 16},
        {"MmioRead32", 32},
        {"MmioRead64", 64},
        {"MmioWrite8", 8},
        {"MmioWrite16", 16},
        {"MmioWrite32", 32},
        {"MmioWrite64", 64},
        {"SmbusReadByte", 16},
        {"SmbusReadWord", 16},
        {"SmbusWriteByte", 16},
        {"SmbusWriteWord", 16},
        {"PciCf8Address", 32},
        {"PciExpressOffset", 32},
        {"GetRtcTime", 16},
        {"GetElapsedMilliseconds", 64},
        {"CopyMem", 32},
        {"SetMem8", 32},
        {"SetMem16", 32},
        {"SetMem32", 32},
        {"ShiftLeft64", 64},
        {"ShiftRight64", 64},
        {"Mul64x32", 64},
        {"Div64x64Rem", 64},
        {"ReadSpd", 32},
        {"RandomNumber32", 32},
        {"MailboxRead", 32},
        {"MailboxWrite", 32},
        {"ReturnSecondArgument", 32},
        {"ReturnThirdArgument", 32},
        {"DebugHook", 32},
        {"ReportCheckpoint", 32},
        {"CmosRead", 8},
        {"ReadMsr64", 64},
        {"WriteMsr64", 64},
    };
    for (const auto& [service, bits] : WIDTHS) {
        if (service == name) {
            return bits;
        }
    }
    return 0;
}

// These services return a guest pointer, which Call turns into an offset from base_ so that the
// recorded result does not depend on where the memory was mapped.
bool ReturnsDestination(std::string_view name) {
    return name == "CopyMem" || name == "SetMem8" || name == "SetMem16" || name == "SetMem32";
}

// A 64-bit argument fills two 32-bit argument slots, low half first: 0x0123456789ABCDEF is passed
// as 0x89ABCDEF, then 0x01234567.
uint32_t Low(uint64_t value) {
    return static_cast<uint32_t>(value);
}

uint32_t High(uint64_t value) {
    return static_cast<uint32_t>(value >> 32);
}

// Holds the state of a single run. Everything given to the constructor is kept by reference and
// has to outlive the object; the results go into `record_`.
class MemoryCodeRun {
public:
    MemoryCodeRun(Guest& guest, Bus& bus, BoardModels& models, PeiFoundation& foundation,
                  const Scenario& scenario, MemoryInitObservations& record)
        : guest_(guest), bus_(bus), models_(models), foundation_(foundation), scenario_(scenario),
          record_(record) {}

    void Run();

private:
    // The outside PCH initialisation's SMBus set-up; the I/O base it programmed, or none.
    std::optional<uint16_t> InitialiseSmbus();
    bool FindPolicy();
    std::optional<uint32_t> FindBlock(uint16_t id);
    // Calls service `name` with `args`; the result cut to the service's width, a destination
    // as its offset in the stand-in's memory (none without a result or without an address in
    // block 5).
    std::optional<uint64_t> Call(std::string_view name, std::vector<uint32_t> args);
    void Expect(std::string_view name, std::optional<uint64_t> got, uint64_t expected);
    void Disagree(std::string text) { record_.disagreements.push_back(std::move(text)); }

    void CallPassThroughsAndEncoders();
    void CallArithmetic();
    void CallFills();
    void CallPorts();
    void CallMemoryMapped();
    void CallMsrsAndTime();
    void CallRtcAndCmos();
    void CallMailboxes();
    void CallSmbusAndSpd();
    void ReadSlot(uint8_t slot, uint8_t address);
    void CompareSpd(const std::string& name, const std::vector<uint8_t>& got,
                    const std::vector<uint8_t>& expected);
    void Checkpoint(uint16_t code);
    void CallDebugHook(uint32_t code, bool hookExpected);
    void CallDramReset();

    std::optional<uint8_t> SpdByteAt(uint8_t address, uint32_t offset) const;
    uint32_t SmbusFailure(uint8_t address) const;
    uint32_t At(uint32_t offset) const { return base_ + offset; }
    void WriteRows(uint32_t offset, std::span<const SpdReadRow> rows);

    Guest& guest_;
    Bus& bus_;
    BoardModels& models_;
    PeiFoundation& foundation_;
    const Scenario& scenario_;
    MemoryInitObservations& record_;
    uint32_t base_ = 0;
    // Zero means not found: FindPolicy tests for it after its search.
    uint32_t policy_ = 0;
    uint32_t block0_ = 0;
    uint32_t block5_ = 0;
    // The base that was written to the controller, whether or not the model ended up decoding it;
    // CallPorts checks that for itself.
    std::optional<uint16_t> smbusBase_;
    // True when the controller decodes the programmed base and the scenario neither holds it busy
    // nor hangs it. SpdByteAt and SmbusFailure derive every expected SMBus result from this flag.
    bool smbusWorks_ = false;
    // The first argument of each debug hook call, in order. CallDebugHook compares the length
    // before and after a service call.
    std::vector<uint32_t> hookCalls_;
};

// Counts of transactions and POST codes are taken before anything else happens, because the
// models' lists may already hold entries from earlier in the boot. The difference at the end is
// what this run caused.
void MemoryCodeRun::Run() {
    record_.firstAccess = bus_.trace().Count();
    record_.startNs = bus_.clock().Now();
    record_.boardSmbusStuckReads = models_.smbusHost().StuckBusyReads();
    const size_t transactionsBefore = models_.smbusHost().Transactions().size();
    record_.boardSmbusTransactions = transactionsBefore;
    const size_t codesBefore = models_.PostCodes().size();
    base_ = guest_.MapRam(MEMORY_CODE_REGION, MEMORY_CODE_BASE, MEMORY_CODE_SIZE);
    auto region = guest_.Bytes(base_, MEMORY_CODE_SIZE);
    // Cleared so that leftovers in the RAM cannot pass for something a service wrote.
    std::fill(region.begin(), region.end(), std::byte{0});

    // Comes before the policy search, so the controller is programmed, and its transactions are
    // recorded, even if no policy is found.
    smbusBase_ = InitialiseSmbus();
    if (FindPolicy()) {
        Checkpoint(CHECKPOINT_START);
        CallPassThroughsAndEncoders();
        CallArithmetic();
        CallFills();
        CallPorts();
        CallMemoryMapped();
        CallMsrsAndTime();
        CallRtcAndCmos();
        CallMailboxes();
        Checkpoint(CHECKPOINT_SPD);
        CallSmbusAndSpd();
        Checkpoint(CHECKPOINT_DEBUG_HOOK);
        CallDebugHook(CHECKPOINT_DEBUG_HOOK, scenario_.memory.debugHook);
        // Code 0x44 must not reach the hook even when one is installed: the service is expected to
        // call it for 0x43 alone.
        CallDebugHook(CHECKPOINT_DEBUG_HOOK + 1, false);
        CallDramReset();
        Checkpoint(CHECKPOINT_DONE);
        // Says that the whole sequence returned, not that it agreed: disagreements noted on the
        // way do not prevent it.
        record_.wouldHandOverMemory = true;
    }
    const auto& transactions = models_.smbusHost().Transactions();
    // With 12 transactions before the run and 40 now, entries 12 to 39 are kept. Both lists are
    // cut this way on the failure path too.
    record_.smbus.assign(transactions.begin() + static_cast<std::ptrdiff_t>(transactionsBefore),
                         transactions.end());
    const auto& codes = models_.PostCodes();
    record_.checkpoints.assign(codes.begin() + static_cast<std::ptrdiff_t>(codesBefore),
                               codes.end());
}

// Does to the SMBus PCI function what has to be done before a service can use the controller. The
// base is returned even when transactions are expected to fail, because the register accesses of
// CallPorts need only the decoding and not a working bus.
std::optional<uint16_t> MemoryCodeRun::InitialiseSmbus() {
    const PpiRecord* pch = nullptr;
    // The search does not stop at a match, so if the GUID is installed more than once the last
    // entry counts.
    for (const PpiRecord& ppi : foundation_.ppis().Installed()) {
        if (std::memcmp(&ppi.guid, &PCH_POLICY_PPI_GUID, sizeof(Guid)) == 0) {
            pch = &ppi;
        }
    }
    if (pch == nullptr) {
        Disagree("PCH initialisation: PchPolicyPpi is not installed, the SMBus controller is left "
                 "as it is");
        return std::nullopt;
    }
    const auto ioBase = guest_.Read<uint16_t>(pch->interface + PCH_POLICY_SMBUS_IO_BASE);
    // The memory-mapped configuration space of bus 0, device 31, function 4: 0xE0000000 + 0xF8000
    // + 0x4000 = 0xE00FC000.
    constexpr uint32_t SMBUS_CONFIG = PCI_EXPRESS_BASE + (31u << 15) + (4u << 12);
    // The base address register is written before I/O decoding is turned on in the command
    // register, so the controller does not answer at a stale address. The host enable bit at 0x40
    // follows. The last two are read first so that their other bits survive.
    bus_.MemWrite(SMBUS_CONFIG + 0x20, 32, ioBase);
    bus_.MemWrite(SMBUS_CONFIG + 0x04, 16, bus_.MemRead(SMBUS_CONFIG + 0x04, 16) | 0x0001);
    bus_.MemWrite(SMBUS_CONFIG + 0x40, 8, bus_.MemRead(SMBUS_CONFIG + 0x40, 8) | 0x01);
    // The controller takes 32 ports, so the low five bits are not part of the base: 0xF041 gives
    // 0xF040.
    const uint16_t base = ioBase & 0xFFE0;
    // Asking the model for its base shows whether the three configuration writes took effect. A
    // base of 0 counts as not working.
    smbusWorks_ = models_.smbus().HostBase() == base && base != 0 && !scenario_.smbusStuckBusy &&
                  !scenario_.memory.smbusHang;
    return base;
}

// Sets policy_, block0_ and block5_, which the service calls and checks read; nothing may go
// through Call until this has returned true.
bool MemoryCodeRun::FindPolicy() {
    for (const PpiRecord& ppi : foundation_.ppis().Installed()) {
        if (std::memcmp(&ppi.guid, &MEMORY_POLICY_PPI_GUID, sizeof(Guid)) == 0) {
            policy_ = ppi.interface;
        }
    }
    if (policy_ == 0) {
        Disagree("MemoryPolicyPpi is not installed: no service can be called");
        return false;
    }
    const auto block0 = FindBlock(BLOCK_PLATFORM);
    const auto block5 = FindBlock(BLOCK_CALLBACKS);
    if (!block0 || !block5) {
        // If both blocks are missing, the message names block 0.
        Disagree("MemoryPolicy: the block directory names no block " +
                 std::string(block0 ? "5" : "0"));
        return false;
    }
    block0_ = *block0;
    block5_ = *block5;
    // The hook is a host function behind a guest address. It has to be in block 5 before DebugHook
    // runs; in other scenarios the field keeps what the policy's producer put there.
    if (scenario_.memory.debugHook) {
        const uint32_t hook = guest_.AddServiceEntry(
            "MemoryCodeDebugHook",
            [this](ServiceArgs args) {
                hookCalls_.push_back(args[0]);
                return uint64_t{0};
            },
            ServiceKind::Leaf);
        guest_.Write<uint32_t>(block5_ + BLOCK5_DEBUG_HOOK, hook);
    }
    return true;
}

// Directory entries are offsets from the start of the policy, and a block begins with its 16-bit
// id. With the policy at 0x1000 and an offset of 0x40, the id is read at 0x1040 and that address
// is returned. The count is capped at POLICY_MAX_BLOCKS so that a wrong one cannot lead the loop
// past the directory; the first match wins.
std::optional<uint32_t> MemoryCodeRun::FindBlock(uint16_t id) {
    const uint32_t count =
        std::min<uint32_t>(guest_.Read<uint8_t>(policy_ + POLICY_BLOCK_COUNT), POLICY_MAX_BLOCKS);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = guest_.Read<uint32_t>(policy_ + POLICY_BLOCK_OFFSETS + 4 * i);
        if (guest_.Read<uint16_t>(policy_ + offset) == id) {
            return policy_ + offset;
        }
    }
    return std::nullopt;
}

// The function address is read from block 5 at each call, so a pointer changed in the meantime is
// followed. An empty slot gives one disagreement and a recorded call without a result, and the run
// continues.
std::optional<uint64_t> MemoryCodeRun::Call(std::string_view name, std::vector<uint32_t> args) {
    const uint32_t function =
        guest_.Read<uint32_t>(block5_ + BLOCK5_CALLBACKS + 4 * ServiceIndex(name));
    if (function == 0) {
        Disagree(std::string(name) + ": block 5 holds no address for it");
        record_.calls.push_back({std::string(name), std::nullopt});
        return std::nullopt;
    }
    const uint64_t raw = guest_.Call(function, args);
    const unsigned bits = ResultBits(name);
    std::optional<uint64_t> result;
    if (bits != 0) {
        // For width 8 the mask is 0x100 - 1 = 0xFF. Width 64 takes the raw value because shifting
        // a 64-bit one by 64 is undefined.
        result = bits == 64 ? raw : raw & ((uint64_t{1} << bits) - 1);
    }
    // A return of base_ + 0x3010 becomes 0x3010. A pointer below base_ wraps to a huge value and
    // so still fails the comparison.
    if (result && ReturnsDestination(name)) {
        *result -= base_;
    }
    record_.calls.push_back({std::string(name), result});
    return result;
}

// A missing result is passed over in silence, because Call has already noted the reason.
void MemoryCodeRun::Expect(std::string_view name, std::optional<uint64_t> got, uint64_t expected) {
    if (got && *got != expected) {
        Disagree(std::string(name) + ": returned " + Hex(*got) + ", the hardware gives " +
                 Hex(expected));
    }
}

void MemoryCodeRun::CallPassThroughsAndEncoders() {
    const std::string text = "memory code: start\n";
    // One byte more than the text, for the terminating zero the guest needs to find the end.
    auto bytes = guest_.Bytes(At(AT_TEXT), static_cast<uint32_t>(text.size() + 1));
    std::memcpy(bytes.data(), text.c_str(), text.size() + 1);
    Call("DebugPrint", {At(AT_TEXT)});
    // The arguments differ from one another, so a service that returns the wrong one is noticed.
    Expect("ReturnSecondArgument", Call("ReturnSecondArgument", {0x11111111, 0x22222222}),
           0x22222222);
    Expect("ReturnThirdArgument", Call("ReturnThirdArgument", {1, 2, 0x33333333}), 0x33333333);
    // Bus 0, device 31, function 2, register 0x48 in the port 0xCF8 format: 0x80000000 + 0xF800 +
    // 0x200 + 0x48 = 0x8000FA48.
    Expect("PciCf8Address", Call("PciCf8Address", {0, 31, 2, 0x48}),
           0x80000000u | 31u << 11 | 2u << 8 | 0x48);
    // The same register as an offset into the memory-mapped space, 32 KiB per device and 4 KiB per
    // function: 0xF8000 + 0x2000 + 0x48 = 0xFA048.
    Expect("PciExpressOffset", Call("PciExpressOffset", {0, 31, 2, 0x48}),
           31u * 0x8000 + 2u * 0x1000 + 0x48);
}

// The operands are chosen so that bits cross the 32-bit halves. Shifting left by 4 moves bits from
// the low half to the high one, shifting right by 36 leaves 0x123456 from the high half alone, and
// multiplying by 3 carries out of the low half.
void MemoryCodeRun::CallArithmetic() {
    constexpr uint64_t VALUE = 0x0123456789ABCDEFull;
    Expect("ShiftLeft64", Call("ShiftLeft64", {Low(VALUE), High(VALUE), 4}), VALUE << 4);
    Expect("ShiftRight64", Call("ShiftRight64", {Low(VALUE), High(VALUE), 36}), VALUE >> 36);
    Expect("Mul64x32", Call("Mul64x32", {Low(VALUE), High(VALUE), 3}), VALUE * 3);
    constexpr uint64_t DIVIDEND = 1000000000007ull;
    // Wider than 32 bits, so a division that uses only the low half of the divisor gives a wrong
    // answer. The expected quotient is 232 and the remainder 3567586639.
    constexpr uint64_t DIVISOR = 0x100000003ull;
    Expect("Div64x64Rem",
           Call("Div64x64Rem",
                {Low(DIVIDEND), High(DIVIDEND), Low(DIVISOR), High(DIVISOR), At(AT_REMAINDER)}),
           DIVIDEND / DIVISOR);
    const auto remainder = guest_.Read<uint64_t>(At(AT_REMAINDER));
    if (remainder != DIVIDEND % DIVISOR) {
        Disagree("Div64x64Rem: remainder " + Hex(remainder) + ", expected " +
                 Hex(DIVIDEND % DIVISOR));
    }
}

// Fills a marked area through the services, builds the same picture on the host and compares all
// 0x100 bytes. The 0x5A background shows writes beyond the requested length as well as missing
// ones.
void MemoryCodeRun::CallFills() {
    const uint32_t scratch = At(AT_SCRATCH);
    auto bytes = guest_.Bytes(scratch, 0x100);
    std::fill(bytes.begin(), bytes.end(), std::byte{0x5A});
    // Lengths count elements, so 16 bytes, 8 words and 4 double words fill 16 bytes each. The
    // first two values are too wide on purpose: 0x1A5 has to be cut to 0xA5 and 0x1BEEF to 0xBEEF.
    Expect("SetMem8", Call("SetMem8", {scratch, 16, 0x1A5}), AT_SCRATCH);
    Expect("SetMem16", Call("SetMem16", {scratch + 16, 8, 0x1BEEF}), AT_SCRATCH + 16);
    Expect("SetMem32", Call("SetMem32", {scratch + 32, 4, 0xDEADBEEF}), AT_SCRATCH + 32);
    // A count of zero has to write nothing and still return the destination; bytes 48 to 63 are
    // expected to keep 0x5A.
    Expect("SetMem32", Call("SetMem32", {scratch + 48, 0, 0xFFFFFFFF}), AT_SCRATCH + 48);
    Expect("CopyMem", Call("CopyMem", {scratch + 64, scratch, 48}), AT_SCRATCH + 64);
    std::vector<uint8_t> expected(0x100, 0x5A);
    std::fill(expected.begin(), expected.begin() + 16, 0xA5);
    // The expected bytes are spelled out in little-endian order, so 0xBEEF appears as EF BE and
    // 0xDEADBEEF as EF BE AD DE.
    for (uint32_t i = 16; i < 32; i += 2) {
        expected[i] = 0xEF;
        expected[i + 1] = 0xBE;
    }
    for (uint32_t i = 32; i < 48; i += 4) {
        expected[i] = 0xEF;
        expected[i + 1] = 0xBE;
        expected[i + 2] = 0xAD;
        expected[i + 3] = 0xDE;
    }
    // Mirrors CopyMem and therefore has to follow the three fills, just as the guest copy does.
    std::copy(expected.begin(), expected.begin() + 48, expected.begin() + 64);
    bytes = guest_.Bytes(scratch, 0x100);
    for (uint32_t i = 0; i < 0x100; ++i) {
        if (static_cast<uint8_t>(bytes[i]) != expected[i]) {
            Disagree("SetMem8/16/32, CopyMem: scratch byte " + std::to_string(i) + " is " +
                     Hex(static_cast<uint8_t>(bytes[i])) + ", expected " + Hex(expected[i]));
            // One wrong fill usually spoils many bytes, so only the first is reported.
            break;
        }
    }
}

void MemoryCodeRun::CallPorts() {
    // The SMBus host controller's command, address and data registers: plain storage until a
    // transaction starts. Without a decoded controller the ports read all ones.
    const uint16_t base = smbusBase_.value_or(0);
    // Without a base the accesses go to ports 3 to 6, and these too are expected to read all ones.
    const bool decoded = smbusBase_ && models_.smbus().HostBase() == smbusBase_;
    Call("IoWrite8", {uint32_t{base} + 3u, 0x5A});
    Expect("IoRead8", Call("IoRead8", {uint32_t{base} + 3u}), decoded ? 0x5A : 0xFF);
    Call("IoWrite16", {uint32_t{base} + 5u, 0x1234});
    Expect("IoRead16", Call("IoRead16", {uint32_t{base} + 5u}), decoded ? 0x1234 : 0xFFFF);
    // A double word at +3 covers four byte registers: 0x11 lands at +3, 0x22 at +4, 0x33 at +5 and
    // 0x44 at +6.
    Call("IoWrite32", {uint32_t{base} + 3u, 0x44332211});
    Expect("IoRead32", Call("IoRead32", {uint32_t{base} + 3u}), decoded ? 0x44332211 : 0xFFFFFFFF);
}

void MemoryCodeRun::CallMemoryMapped() {
    // The PCU mailbox's data and interface registers in the MCH window, read and then written
    // with what they hold (no command runs: the busy bit is written as it reads). Without a
    // decoded window the reads give all ones.
    const std::optional<uint32_t> window = models_.hostBridge().MchBase();
    // With the window closed, its power-on address is used, so the services still run and can be
    // held to the all-ones answer.
    const uint32_t data = window.value_or(MCH_WINDOW_POWER_ON) + MCH_PCU_MAILBOX_DATA;
    const MchRegisters& mch = models_.hostBridge().mch();
    // Gives the expected read at a width: the model's content, or all ones, which for width 8 is
    // 0xFF. Width 64 is separate because a shift by 64 is undefined.
    const auto held = [&](unsigned width) {
        return window ? mch.Get(MCH_PCU_MAILBOX_DATA, width)
                      : (width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1);
    };
    // Taken before the first access. The writes below put parts of this value back, and the last
    // check compares the registers with it.
    const uint64_t registers = held(64);
    Expect("MmioRead8", Call("MmioRead8", {data}), held(8));
    Expect("MmioRead16", Call("MmioRead16", {data}), held(16));
    Expect("MmioRead32", Call("MmioRead32", {data}), held(32));
    Expect("MmioRead64", Call("MmioRead64", {data}), registers);
    // The write services are expected to return the value written, cut to their width.
    Expect("MmioWrite8", Call("MmioWrite8", {data, Low(registers) & 0xFF}), registers & 0xFF);
    Expect("MmioWrite16", Call("MmioWrite16", {data, Low(registers) & 0xFFFF}), registers & 0xFFFF);
    Expect("MmioWrite32", Call("MmioWrite32", {data, Low(registers)}), Low(registers));
    Expect("MmioWrite64", Call("MmioWrite64", {data, Low(registers), High(registers)}), registers);
    if (window && mch.Get(MCH_PCU_MAILBOX_DATA, 64) != registers) {
        Disagree("MmioWrite8/16/32/64: the PCU mailbox registers changed to " +
                 Hex(mch.Get(MCH_PCU_MAILBOX_DATA, 64)) + " from " + Hex(registers));
    }
}

void MemoryCodeRun::CallMsrsAndTime() {
    // A value set in the scenario takes precedence over the one derived from the TSC frequency.
    const auto configured = scenario_.cpu.msrs.find(MSR_PLATFORM_INFO);
    const uint64_t platformInfo = configured != scenario_.cpu.msrs.end()
                                      ? configured->second
                                      : PlatformInfoAtPowerOn(scenario_.tscHz);
    const auto info = Call("ReadMsr64", {MSR_PLATFORM_INFO});
    Expect("ReadMsr64", info, platformInfo);
    // The 64-bit value is passed as two zero halves; the read after it is expected to find the
    // zero just written.
    Expect("WriteMsr64", Call("WriteMsr64", {MSR_MICROCODE_SIGNATURE, 0, 0}), 0);
    Expect("ReadMsr64", Call("ReadMsr64", {MSR_MICROCODE_SIGNATURE}), 0);

    // Bits 8 to 15 hold the TSC ratio in units of 100 MHz, which is 100000 ticks per millisecond.
    // A ratio of 0x22 (34) gives 3400000.
    const uint64_t ticksPerMs = (platformInfo >> 8 & 0xFF) * 100000;
    // The clock may move while the service runs, so the result is checked against a range. At
    // 3400000 ticks per millisecond, 6700000 before and 6900000 after allow 1 or 2 ms.
    const uint64_t before = TicksAt(bus_.clock().Now(), scenario_.tscHz);
    const auto elapsed = Call("GetElapsedMilliseconds", {});
    const uint64_t after = TicksAt(bus_.clock().Now(), scenario_.tscHz);
    // A ratio of zero is handled first, with 0 as the expected answer, which keeps the divisions
    // below from dividing by zero.
    if (elapsed && ticksPerMs == 0 && *elapsed != 0) {
        Disagree("GetElapsedMilliseconds: returned " + Hex(*elapsed) + " without a TSC ratio");
    } else if (elapsed && ticksPerMs != 0 &&
               (*elapsed < before / ticksPerMs || *elapsed > after / ticksPerMs)) {
        Disagree("GetElapsedMilliseconds: returned " + std::to_string(*elapsed) +
                 " ms, the TSC gives " + std::to_string(before / ticksPerMs) + " to " +
                 std::to_string(after / ticksPerMs));
    }
    // RDRAND's values are the processor's own; the service has to deliver one and return.
    Call("RandomNumber32", {});
    // The service returns nothing, so the read count of the port model is the only sign that it
    // did its work.
    const uint64_t delaysBefore = models_.delayPort().Reads();
    Call("IoDelay", {});
    if (models_.delayPort().Reads() != delaysBefore + 1) {
        Disagree("IoDelay: port 0x99 was read " +
                 std::to_string(models_.delayPort().Reads() - delaysBefore) + " times, not once");
    }
}

// The service delivers the time through six pointers and returns the year as well; both ways are
// compared with the scenario's clock.
void MemoryCodeRun::CallRtcAndCmos() {
    const RtcScenario& rtc = scenario_.memory.rtc;
    const uint32_t out = At(AT_RTC);
    Expect("GetRtcTime", Call("GetRtcTime", {out, out + 1, out + 2, out + 3, out + 4, out + 6}),
           rtc.year);
    const std::array<std::pair<const char*, uint32_t>, 6> fields = {{
        {"seconds", rtc.seconds},
        {"minutes", rtc.minutes},
        {"hours", rtc.hours},
        {"day", rtc.day},
        {"month", rtc.month},
        {"year", rtc.year},
    }};
    // The first five fields are bytes at `out` + i. The year is a 16-bit value at +6, not +5,
    // which keeps it aligned.
    for (size_t i = 0; i < fields.size(); ++i) {
        const uint32_t got =
            i == 5 ? guest_.Read<uint16_t>(out + 6) : guest_.Read<uint8_t>(out + i);
        if (got != fields[i].second) {
            Disagree(std::string("GetRtcTime: ") + fields[i].first + " " + std::to_string(got) +
                     ", the clock gives " + std::to_string(fields[i].second));
        }
    }
    // For a clock stuck in its update, the service has to restart it: register B at 0x02 means
    // 24-hour mode with the set bit clear, and register A at 0x26 is the usual divider and rate.
    if (rtc.updateStuck && (models_.rtc().Byte(0x0B) != 0x02 || models_.rtc().Byte(0x0A) != 0x26)) {
        Disagree("GetRtcTime: a clock whose update never ends was not set running again "
                 "(registers A, B " +
                 Hex(models_.rtc().Byte(0x0A)) + ", " + Hex(models_.rtc().Byte(0x0B)) + ")");
    }
    Expect("CmosRead", Call("CmosRead", {0x40}), models_.rtc().Byte(0x40));
    // An index in the upper 128 bytes: a service that cut it to seven bits would read byte 0x05
    // instead.
    Expect("CmosRead", Call("CmosRead", {0x85}), models_.rtc().Byte(0x85));
}

// Writes a value to each mailbox and reads it back with the same command. The loop relies on the
// mailbox types being consecutive numbers from PCU to MSR 0x607.
void MemoryCodeRun::CallMailboxes() {
    for (uint32_t type = MAILBOX_TYPE_PCU; type <= MAILBOX_TYPE_MSR607; ++type) {
        MailboxCommands& mailbox = type == MAILBOX_TYPE_PCU
                                       ? models_.hostBridge().mch().pcuMailbox()
                                   : type == MAILBOX_TYPE_MSR150 ? models_.msrMailboxes().msr150()
                                                                 : models_.msrMailboxes().msr607();
        const bool unassigned = type == MAILBOX_TYPE_PCU && !models_.hostBridge().MchBase();
        // A closed MCH window is tested first, because the PCU mailbox cannot be reached then and
        // its busy state makes no difference.
        const uint32_t failure = unassigned              ? STATUS_UNSUPPORTED_CODE
                                 : mailbox.BusyForever() ? STATUS_TIMEOUT_CODE
                                                         : STATUS_SUCCESS_CODE;
        const std::string name = " of type " + std::to_string(type);
        // The type is added so that each mailbox gets its own value and a command sent to the
        // wrong one shows up.
        const uint32_t data = MAILBOX_DATA_BASE + type;
        // Success is 0, so all ones are put in first; otherwise a completion that was never
        // written would look like a good one.
        guest_.Write<uint32_t>(At(AT_COMPLETION), 0xFFFFFFFF);
        Expect("MailboxWrite" + name,
               Call("MailboxWrite", {type, MAILBOX_COMMAND, data, At(AT_COMPLETION)}), failure);
        if (failure == STATUS_SUCCESS_CODE && guest_.Read<uint32_t>(At(AT_COMPLETION)) != 0) {
            Disagree("MailboxWrite" + name + ": completion " +
                     Hex(guest_.Read<uint32_t>(At(AT_COMPLETION))) + ", the mailbox gave 0");
        }
        // The MSR 0x150 mailbox sends the data word with every command, a read included.
        guest_.Write<uint32_t>(At(AT_MAILBOX_DATA), type == MAILBOX_TYPE_MSR150 ? data : 0);
        guest_.Write<uint32_t>(At(AT_COMPLETION), 0xFFFFFFFF);
        Expect("MailboxRead" + name,
               Call("MailboxRead", {type, MAILBOX_COMMAND, At(AT_MAILBOX_DATA), At(AT_COMPLETION)}),
               failure);
        // After a failure only the status is compared; the data and completion words are not
        // examined.
        if (failure != STATUS_SUCCESS_CODE) {
            continue;
        }
        // For the PCU mailbox a read is expected to report the command without its low byte, 0xA05
        // giving 0xA00; the MSR mailboxes report 0.
        const uint32_t completion = type == MAILBOX_TYPE_PCU ? MAILBOX_COMMAND & ~0xFFu : 0;
        // Two things have to hold: the guest received what the mailbox stores, and the mailbox
        // stores what the write before it sent.
        if (guest_.Read<uint32_t>(At(AT_MAILBOX_DATA)) != mailbox.ValueOf(MAILBOX_COMMAND) ||
            mailbox.ValueOf(MAILBOX_COMMAND) != data) {
            Disagree("MailboxRead" + name + ": data " +
                     Hex(guest_.Read<uint32_t>(At(AT_MAILBOX_DATA))) + ", the mailbox holds " +
                     Hex(mailbox.ValueOf(MAILBOX_COMMAND)) + " (written " + Hex(data) + ")");
        }
        if (guest_.Read<uint32_t>(At(AT_COMPLETION)) != completion) {
            Disagree("MailboxRead" + name + ": completion " +
                     Hex(guest_.Read<uint32_t>(At(AT_COMPLETION))) + ", the mailbox gave " +
                     Hex(completion));
        }
    }
}

// The host's own view of an EEPROM byte, from which the expected reads are built. The offset
// splits into a 256-byte page and a byte within it: 384 (0x180) is page 1, byte 0x80. Nothing is
// returned when the controller does not work or no slot has the address.
std::optional<uint8_t> MemoryCodeRun::SpdByteAt(uint8_t address, uint32_t offset) const {
    if (!smbusWorks_) {
        return std::nullopt;
    }
    for (uint8_t slot = 0; slot < MEMORY_CODE_SPD_SLOTS; ++slot) {
        if (models_.spd().AddressOf(slot) == address) {
            return models_.spd().InSlot(slot)->ByteAt(static_cast<uint8_t>(offset >> 8),
                                                      static_cast<uint8_t>(offset));
        }
    }
    return std::nullopt;
}

// A controller that does not work gives a timeout whatever the address. Otherwise the 8-bit
// address is shifted to its 7-bit form, 0xA0 to 0x50, and an address nobody answers is a device
// error.
uint32_t MemoryCodeRun::SmbusFailure(uint8_t address) const {
    if (!smbusWorks_) {
        return STATUS_TIMEOUT_CODE;
    }
    return models_.smbusBus().At(address >> 1) == nullptr ? STATUS_DEVICE_ERROR_CODE
                                                          : STATUS_SUCCESS_CODE;
}

// Writes rows in the guest's 8-byte format: start at +0, end at +2, mode mask at +4. Going field
// by field keeps the host struct's padding out of the layout; the last three bytes stay as they
// were.
void MemoryCodeRun::WriteRows(uint32_t offset, std::span<const SpdReadRow> rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const uint32_t row = At(offset) + static_cast<uint32_t>(8 * i);
        guest_.Write<uint16_t>(row, rows[i].start);
        guest_.Write<uint16_t>(row + 2, rows[i].end);
        guest_.Write<uint8_t>(row + 4, rows[i].modeMask);
    }
}

// The EEPROMs are attached at the addresses named by block 0 before the first transaction, since
// every expected status and byte depends on which devices answer.
void MemoryCodeRun::CallSmbusAndSpd() {
    std::array<uint8_t, 4> addresses{};
    for (uint8_t slot = 0; slot < 4; ++slot) {
        addresses[slot] = guest_.Read<uint8_t>(block0_ + BLOCK0_SPD_ADDRESSES + slot);
    }
    models_.spd().PlugAt(models_.smbusBus(), addresses);
    for (const std::string& text : models_.spd().NotOnBus()) {
        Disagree(text);
    }

    // The four SMBus services once each, on the first slot's device and the page selection.
    const uint8_t first = addresses[0];
    const uint32_t status = At(AT_STATUS);
    const auto expectStatus = [&](const std::string& name, uint32_t expected) {
        const auto got = guest_.Read<uint32_t>(status);
        if (got != expected) {
            Disagree(name + ": status " + Hex(got) + ", the SMBus gives " + Hex(expected));
        }
    };
    // Selecting page 0 first makes the small offsets read below refer to the lower 256 bytes of an
    // EEPROM that has pages.
    Call("SmbusWriteByte", {SPD_PAGE_0_SELECT, 0, status});
    expectStatus("SmbusWriteByte", SmbusFailure(SPD_PAGE_0_SELECT));
    // The low byte carries the device address and the next one the command, here the byte offset:
    // 2 on device 0xA0 is 0x2A0.
    const auto byte2 = Call("SmbusReadByte", {uint32_t{2} << 8 | first, status});
    expectStatus("SmbusReadByte", SmbusFailure(first));
    // A read that fails is expected to return 0 along with its error status.
    Expect("SmbusReadByte", byte2, SpdByteAt(first, 2).value_or(0));
    const auto word0 = Call("SmbusReadWord", {first, status});
    expectStatus("SmbusReadWord", SmbusFailure(first));
    // The byte at the lower offset is the low half: 0x23 followed by 0x11 reads as 0x1123.
    Expect("SmbusReadWord", word0,
           SpdByteAt(first, 0).value_or(0) | SpdByteAt(first, 1).value_or(0) << 8);
    Call("SmbusWriteWord", {SPD_PAGE_0_SELECT | SMBUS_PEC, 0, status});
    expectStatus("SmbusWriteWord with PEC", SmbusFailure(SPD_PAGE_0_SELECT));

    // The tables have to be in guest memory before the first ReadSlot, which passes their
    // addresses to the service.
    WriteRows(AT_TABLES, TABLE_OTHERS);
    WriteRows(AT_TABLES + 0x40, TABLE_DDR4);
    WriteRows(AT_TABLES + 0x80, TABLE_LPDDR3);
    WriteRows(AT_MODE1_ROW, MODE1_ROW);
    for (uint8_t slot = 0; slot < MEMORY_CODE_SPD_SLOTS; ++slot) {
        if (models_.spd().InSlot(slot) != nullptr) {
            ReadSlot(slot, addresses[slot]);
        }
    }
}

// Reads one module twice, in mode 1 and in mode 0, and holds both results and both buffers against
// ExpectedSpdRead, which works from the same tables and the bytes of SpdByteAt.
void MemoryCodeRun::ReadSlot(uint8_t slot, uint8_t address) {
    const SpdByteSource source = [&](uint32_t offset) { return SpdByteAt(address, offset); };
    const std::string name = "ReadSpd of slot " + std::to_string(slot);

    const uint32_t mode1 = At(AT_SPD_MODE1);
    auto buffer = guest_.Bytes(mode1, SPD_BUFFER);
    // The buffer is reused for each slot; without clearing it, offsets the read leaves out would
    // still show the previous module.
    std::fill(buffer.begin(), buffer.end(), std::byte{0});
    const uint32_t row = At(AT_MODE1_ROW);
    // After mode, address and buffer come three pairs of table address and length in bytes. All
    // three name the same single row of 8 bytes, so the DRAM type makes no difference to the range
    // read.
    const auto result1 = Call("ReadSpd", {1, address, mode1, row, 8, row, 8, row, 8});
    const std::span<const SpdReadRow> single(MODE1_ROW);
    const std::span<const SpdReadRow> mode1Tables[3] = {single, single, single};
    const SpdReadOutcome expected1 = ExpectedSpdRead(1, source, mode1Tables);
    Expect(name + " in mode 1", result1, expected1.result);
    buffer = guest_.Bytes(mode1, SPD_BUFFER);
    // The image is stored before it is compared, so the record keeps what the guest received even
    // if it is wrong.
    std::vector<uint8_t>& image = record_.spd[slot].emplace(SPD_BUFFER);
    std::memcpy(image.data(), buffer.data(), SPD_BUFFER);

    const uint32_t mode0 = At(AT_SPD_MODE0);
    buffer = guest_.Bytes(mode0, SPD_BUFFER);
    std::fill(buffer.begin(), buffer.end(), std::byte{0});
    // Lengths are the number of rows times the guest's 8 bytes, not the host's struct size: four
    // rows make 32 and three make 24.
    const auto result0 = Call(
        "ReadSpd", {0, address, mode0, At(AT_TABLES), sizeof(TABLE_OTHERS) / sizeof(SpdReadRow) * 8,
                    At(AT_TABLES + 0x40), sizeof(TABLE_DDR4) / sizeof(SpdReadRow) * 8,
                    At(AT_TABLES + 0x80), sizeof(TABLE_LPDDR3) / sizeof(SpdReadRow) * 8});
    const std::span<const SpdReadRow> mode0Tables[3] = {TABLE_OTHERS, TABLE_DDR4, TABLE_LPDDR3};
    const SpdReadOutcome expected0 = ExpectedSpdRead(0, source, mode0Tables);
    Expect(name + " in mode 0", result0, expected0.result);
    buffer = guest_.Bytes(mode0, SPD_BUFFER);
    const auto* mode0Bytes = reinterpret_cast<const uint8_t*>(buffer.data());
    CompareSpd(name + " in mode 1", image, expected1.buffer);
    CompareSpd(name + " in mode 0", std::vector<uint8_t>(mode0Bytes, mode0Bytes + SPD_BUFFER),
               expected0.buffer);
}

// `expected` has to be at least as long as `got`, because this form of std::mismatch checks only
// the end of the first range. Only the first difference is reported.
void MemoryCodeRun::CompareSpd(const std::string& name, const std::vector<uint8_t>& got,
                               const std::vector<uint8_t>& expected) {
    const auto mismatch = std::mismatch(got.begin(), got.end(), expected.begin());
    if (mismatch.first != got.end()) {
        Disagree(name + ": byte " + std::to_string(mismatch.first - got.begin()) + " is " +
                 Hex(*mismatch.first) + ", the EEPROM gives " + Hex(*mismatch.second));
    }
}

// Follows a checkpoint to its three destinations: the context area, the POST-code port and the MCH
// register. The first two have to receive the code even when block 0 holds no MCH base and the
// service returns unsupported.
void MemoryCodeRun::Checkpoint(uint16_t code) {
    const uint32_t context = At(AT_CONTEXT);
    const std::optional<uint32_t> window = models_.hostBridge().MchBase();
    const uint32_t mchBase = guest_.Read<uint32_t>(block0_ + BLOCK0_MCH_BASE);
    const size_t before = models_.hostBridge().mch().Checkpoints().size();
    const auto result = Call("ReportCheckpoint", {context, code});
    Expect("ReportCheckpoint", result, mchBase == 0 ? STATUS_UNSUPPORTED_CODE : code);
    if (guest_.Read<uint16_t>(context + CONTEXT_CHECKPOINT) != code) {
        Disagree("ReportCheckpoint " + Hex(code) + ": the context area holds " +
                 Hex(guest_.Read<uint16_t>(context + CONTEXT_CHECKPOINT)));
    }
    if (models_.PostCodes().empty() || models_.PostCodes().back() != code) {
        Disagree("ReportCheckpoint " + Hex(code) + ": the POST-code port did not show it");
    }
    const auto& landed = models_.hostBridge().mch().Checkpoints();
    // The register is checked only if the base in block 0 is the window the bridge decodes;
    // otherwise the write does not arrive there.
    const bool reachesWindow = window && mchBase == *window;
    // Exactly one new entry is required, so a checkpoint sent twice is also a disagreement.
    if (reachesWindow && (landed.size() != before + 1 || landed.back() != code)) {
        Disagree("ReportCheckpoint " + Hex(code) +
                 ": the MCH checkpoint register did not receive it");
    }
}

// The service has to return 0 with or without a hook. The hook is judged by the growth of
// hookCalls_, and when it was called once its argument has to be the context address.
void MemoryCodeRun::CallDebugHook(uint32_t code, bool hookExpected) {
    const size_t before = hookCalls_.size();
    Expect("DebugHook", Call("DebugHook", {At(AT_CONTEXT), code}), 0);
    const size_t calls = hookCalls_.size() - before;
    if (calls != (hookExpected ? 1u : 0u) || (calls == 1 && hookCalls_.back() != At(AT_CONTEXT))) {
        Disagree("DebugHook " + Hex(code) + ": the hook at block 5 +0xDC was called " +
                 std::to_string(calls) + " times" +
                 (hookExpected ? ", once with the context expected" : ", none expected"));
    }
}

void MemoryCodeRun::CallDramReset() {
    const std::optional<uint32_t> pwrm = models_.pmc().PwrmBase();
    // Low first and then high, so the run ends with the level bit requested as 1. With no PWRM
    // base the service is still called, but there is no register to check.
    for (const uint32_t level : {0u, 1u}) {
        Call("SetDramResetLevel", {PCI_EXPRESS_BASE, level});
        if (!pwrm) {
            continue;
        }
        const bool high =
            (models_.pmc().pwrm().Get(PWRM_DRAM_RESET_CONTROL, 32) & PWRM_DRAM_RESET_LEVEL) != 0;
        if (high != (level == 1)) {
            Disagree("SetDramResetLevel " + std::to_string(level) + ": PWRM + 0x3C bit 26 is " +
                     (high ? "1" : "0"));
        }
    }
}

} // namespace

// The run object lasts only for this call; what remains is `record` and the state left in the
// guest and the models.
void RunMemoryCode(Guest& guest, Bus& bus, BoardModels& models, PeiFoundation& foundation,
                   const Scenario& scenario, MemoryInitObservations& record) {
    MemoryCodeRun(guest, bus, models, foundation, scenario, record).Run();
}

} // namespace vboard
