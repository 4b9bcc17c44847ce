// A bus with two small register models, and the test guest image running on it in the image
// backend, with the stack region and a scratch RAM region mapped as the board maps them.
#pragma once

#include "MemoryMap.h"
#include "bus/Bus.h"
#include "guest/Guest.h"
#include "image/ImageBackend.h"
#include "image/LinkerMap.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace vboard::image_test {

inline constexpr uint32_t DEVICE_BASE = 0xFED40000;
inline constexpr uint32_t DEVICE_SIZE = 0x1000;
inline constexpr uint16_t PORTS_BASE = 0x60;
inline constexpr uint16_t PORTS_COUNT = 8;
inline constexpr uint32_t SCRATCH_BASE = 0x00100000;
inline constexpr uint32_t SCRATCH_SIZE = 0x10000;

// Reads give a pattern of the offset until written; `onRead` runs on every read.
class TestRegisters : public MmioDevice {
public:
    static uint64_t Pattern(uint32_t offset) {
        return 0x0101010100000000ull * (offset / 8 + 1) + 0x11110000u + offset;
    }
    uint64_t MmioRead(uint32_t offset, unsigned width) override;
    void MmioWrite(uint32_t offset, unsigned width, uint64_t value) override;

    std::map<uint32_t, uint64_t> written;
    std::function<void()> onRead;
};

// Reads give 0xC0 plus the port offset; `onWrite` runs on every write.
class TestPorts : public IoDevice {
public:
    uint32_t IoRead(uint16_t port, unsigned width) override;
    void IoWrite(uint16_t port, unsigned width, uint32_t value) override;

    std::function<void(uint16_t port, uint32_t value)> onWrite;
};

// The bus both backends run on: the two models and the processor.
struct TestBus {
    TestBus();
    TestBus(const TestBus&) = delete;
    TestBus& operator=(const TestBus&) = delete;

    Clock clock;
    Trace trace;
    Bus bus{clock, trace};
    TestRegisters registers;
    TestPorts ports;
};

class ImageTestBoard : public TestBus {
public:
    explicit ImageTestBoard(const ImageGuestOptions& options = {});

    // The address of the test guest's routine `name` ("guest::Relay"), from its linker map.
    uint32_t Routine(std::string_view name) const;
    // A routine's 32-bit result (EAX: EDX is whatever the routine left there) and a 64-bit one.
    uint32_t Call(std::string_view name, const std::vector<uint32_t>& args = {});
    uint64_t Call64(std::string_view name, const std::vector<uint32_t>& args = {});

    LinkerMap map;
    std::unique_ptr<Guest> guest;
};

} // namespace vboard::image_test
