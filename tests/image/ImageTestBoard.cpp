/*
 * Backs the image tests with a bus whose registers and ports answer by formula, and with a guest
 * image that runs on that bus. The base constructor maps both models before the derived one builds
 * the guest around the bus. Calls by name go through the linker map to an address, which the guest
 * then runs.
 */
#include "image/ImageTestBoard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vboard::image_test {

uint64_t TestRegisters::MmioRead(uint32_t offset, unsigned width) {
    if (onRead) {
        onRead();
    }
    // Shifting by 64 would be undefined, so that width has its own mask; a width of 8 gives 0xFF.
    const uint64_t mask = width == 64 ? ~0ull : (1ull << width) - 1;
    const auto stored = written.find(offset);
    return (stored != written.end() ? stored->second : Pattern(offset)) & mask;
}

void TestRegisters::MmioWrite(uint32_t offset, unsigned, uint64_t value) {
    // The value is kept whole under its exact offset: after a 64-bit write at 0, a read at 4 still
    // gives the pattern.
    written[offset] = value;
}

uint32_t TestPorts::IoRead(uint16_t port, unsigned) {
    return 0xC0u + port;
}

void TestPorts::IoWrite(uint16_t port, unsigned, uint32_t value) {
    if (onWrite) {
        onWrite(port, value);
    }
}

TestBus::TestBus() {
    bus.MapMmio(DEVICE_BASE, DEVICE_SIZE, registers);
    bus.MapIo(PORTS_BASE, PORTS_COUNT, ports);
    // CPUID leaf 1 reports SMX (ECX bit 6), so GETSEC is allowed once CR4.SMXE is set.
    bus.SetCpuidLeaf(1, {0x000906EA, 0x00100800, 0x7FFAFBFF, 0xBFEBFBFF});
    bus.SetMsr(0x1B, 0xFEE00900);
    bus.SetTscHz(2'400'000'000);
}

ImageTestBoard::ImageTestBoard(const ImageGuestOptions& options)
    : map(LinkerMap::Load(IMAGE_TEST_GUEST_MAP, IMAGE_TEST_GUEST_BASE)) {
    guest =
        MakeImageGuest(bus, IMAGE_TEST_GUEST, IMAGE_TEST_GUEST_BASE, IMAGE_TEST_GUEST_MAP, options);
    guest->MapRam(CAR_STACK_REGION, CAR_STACK_BASE, CAR_STACK_SIZE);
    guest->MapRam("scratch", SCRATCH_BASE, SCRATCH_SIZE);
}

uint32_t ImageTestBoard::Routine(std::string_view name) const {
    const auto address = map.AddressOf(name);
    if (!address) {
        throw std::runtime_error("the test guest has no routine " + std::string(name));
    }
    return *address;
}

uint32_t ImageTestBoard::Call(std::string_view name, const std::vector<uint32_t>& args) {
    return static_cast<uint32_t>(Call64(name, args));
}

uint64_t ImageTestBoard::Call64(std::string_view name, const std::vector<uint32_t>& args) {
    return guest->Call(Routine(name), args);
}

} // namespace vboard::image_test
