/*
 * Turns one trace record into two labels, the place an access went and the sort of access it was.
 * AccessDevice picks by kind and hands memory addresses to MemoryDevice, which tries two fixed
 * windows before it falls back to an aligned block. Low address bits are dropped on the way, so
 * neighbouring addresses share a label and can be grouped by it.
 */
#include "TraceDevices.h"

#include "TextForms.h"
#include "bus/Bus.h"

#include <fmt/format.h>

namespace sim {

using vboard::AccessDir;
using vboard::AccessKind;
using vboard::PCI_EXPRESS_WINDOW_BASE;
using vboard::PCI_EXPRESS_WINDOW_SIZE;
using vboard::SIDEBAND_WINDOW_BASE;
using vboard::SIDEBAND_WINDOW_SIZE;
using vboard::TraceRecord;

namespace {

constexpr uint32_t IO_BLOCK_MASK = ~0xFu;
constexpr uint32_t MEMORY_BLOCK_MASK = ~0xFFFFu;

bool Inside(uint32_t address, uint32_t base, uint32_t size) {
    // Unsigned subtraction checks both bounds at once: an address below base wraps to a huge
    // offset and fails. Writing address < base + size instead could overflow 32 bits.
    return address - base < size;
}

std::string MemoryDevice(uint32_t address) {
    if (Inside(address, SIDEBAND_WINDOW_BASE, SIDEBAND_WINDOW_SIZE)) {
        return "sideband " + Hex(address >> 16 & 0xFF, 2);
    }
    if (Inside(address, PCI_EXPRESS_WINDOW_BASE, PCI_EXPRESS_WINDOW_SIZE)) {
        // Bus is bits 20-27, device 15-19, function 12-14; the register offset below is dropped.
        // 0xE00F8000 would give 00:1F.0.
        return fmt::format("PCI {:02X}:{:02X}.{:X}", address >> 20 & 0xFF, address >> 15 & 0x1F,
                           address >> 12 & 0x7);
    }
    return "memory " + Hex(address & MEMORY_BLOCK_MASK, 8);
}

} // namespace

std::string AccessDevice(const TraceRecord& record) {
    switch (record.kind) {
    case AccessKind::Io:
        // Port 0x3F8 becomes block 0x03F0.
        return "I/O " + Hex(record.address & IO_BLOCK_MASK, 4);
    case AccessKind::Mem:
        return MemoryDevice(record.address);
    case AccessKind::Msr:
        return "MSR";
    case AccessKind::Cpuid:
        return "CPUID";
    case AccessKind::Tsc:
        return "TSC";
    }
    return "?";
}

std::string AccessKindText(const TraceRecord& record) {
    const std::string_view direction = record.dir == AccessDir::Read ? " read" : " write";
    switch (record.kind) {
    case AccessKind::Io:
        return "io" + std::string(direction);
    case AccessKind::Mem:
        return "mem" + std::string(direction);
    case AccessKind::Msr:
        return "msr" + std::string(direction);
    case AccessKind::Cpuid:
        return "cpuid";
    case AccessKind::Tsc:
        return "tsc";
    }
    return "?";
}

} // namespace sim
