/*
 * Calls a PE image's entry point inside a 32-bit Unicorn engine and checks that it returns as a C
 * function should. The constructor maps memory and installs the callbacks; Run then builds a call
 * frame, emulates up to the return address and copies the request back out. During emulation the
 * instruction hook keeps the current address, which the device callbacks attach to each access
 * they record. RAM contents and recorded accesses carry over from one Run to the next.
 */
#include "pe/FixtureMachine.h"

#include "PeImage.h"

#include <stdexcept>
#include <string>

namespace {

// Unicorn maps memory only in whole, aligned 4 KiB pages.
constexpr uint32_t PAGE = 0x1000;
constexpr uint32_t REQUEST_ADDRESS = FixtureMachine::RAM_BASE;
// Where the entry point returns to: mapped but never executed, emulation stops on reaching it.
constexpr uint32_t RETURN_ADDRESS = 0x00200000;
constexpr uint64_t INSTRUCTION_LIMIT = 100000;

void Check(uc_err error, const char* what) {
    if (error != UC_ERR_OK) {
        throw std::runtime_error(std::string(what) + ": " + uc_strerror(error));
    }
}

} // namespace

FixtureMachine::FixtureMachine(const std::vector<uint8_t>& image) {
    const pe::Image parsed = pe::ParseImage(image);
    entry_ = parsed.ImageBase + parsed.EntryPoint;
    Check(uc_open(UC_ARCH_X86, UC_MODE_32, &engine_), "opening Unicorn");

    // The image may start or end inside a page, so the range is widened to page borders: base
    // 0xFFD1A920 with 0x1000 bytes needs 0xFFD1A000 up to 0xFFD1C000. The 64-bit arithmetic keeps
    // an end at 4 GiB from wrapping to zero.
    const uint64_t flashStart = parsed.ImageBase & ~uint64_t{PAGE - 1};
    const uint64_t flashEnd =
        (uint64_t{parsed.ImageBase} + image.size() + PAGE - 1) & ~uint64_t{PAGE - 1};
    Check(uc_mem_map(engine_, flashStart, flashEnd - flashStart, UC_PROT_READ | UC_PROT_EXEC),
          "mapping flash");
    // Writes through the API ignore page protection, so the image can be loaded into pages the
    // guest cannot write.
    Check(uc_mem_write(engine_, parsed.ImageBase, image.data(), image.size()), "loading the image");
    Check(uc_mem_map(engine_, RAM_BASE, RAM_SIZE, UC_PROT_READ | UC_PROT_WRITE), "mapping RAM");
    Check(uc_mem_map(engine_, RETURN_ADDRESS, PAGE, UC_PROT_READ | UC_PROT_EXEC), "mapping return");
    Check(uc_mmio_map(engine_, MMIO_BASE, PAGE, OnMmioRead, this, OnMmioWrite, this),
          "mapping the device window");
    uc_hook hook;
    // The end of a hook range is inclusive, hence the minus one.
    Check(uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(OnInstruction), this,
                      flashStart, flashEnd - 1),
          "hooking instructions");
}

FixtureMachine::~FixtureMachine() {
    uc_close(engine_);
}

FixtureRequest FixtureMachine::Run(const FixtureRequest& request) {
    const auto* requestBytes = reinterpret_cast<const uint8_t*>(&request);
    WriteRam(REQUEST_ADDRESS, {requestBytes, requestBytes + sizeof request});
    // Leaves room above ESP for the return address and the argument: the stack starts at
    // 0x0010FFF0.
    const uint32_t stackTop = RAM_BASE + RAM_SIZE - 16;
    const uint32_t frame[2] = {RETURN_ADDRESS, REQUEST_ADDRESS};
    Check(uc_mem_write(engine_, stackTop, frame, sizeof frame), "writing the call frame");

    constexpr uc_x86_reg SAVED[] = {UC_X86_REG_EBX, UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP};
    uint32_t esp = stackTop;
    Check(uc_reg_write(engine_, UC_X86_REG_ESP, &esp), "setting ESP");
    for (uint32_t i = 0; i < std::size(SAVED); ++i) {
        // Each register gets its own marker, so swapped registers are noticed as well as lost
        // ones.
        const uint32_t marker = 0x5A5A0000 + i;
        Check(uc_reg_write(engine_, SAVED[i], &marker), "setting a callee-saved register");
    }
    Check(uc_emu_start(engine_, entry_, RETURN_ADDRESS, 0, INSTRUCTION_LIMIT),
          "running the fixture");

    Check(uc_reg_read(engine_, UC_X86_REG_ESP, &esp), "reading ESP");
    // RET pops the return address and the caller removes the argument, so ESP must be 0x0010FFF4.
    // A callee that also popped the argument would be reported as off by 4.
    if (esp != stackTop + 4) {
        throw std::runtime_error("the entry point returned with ESP off by " +
                                 std::to_string(static_cast<int32_t>(esp - stackTop - 4)));
    }
    for (uint32_t i = 0; i < std::size(SAVED); ++i) {
        uint32_t value = 0;
        Check(uc_reg_read(engine_, SAVED[i], &value), "reading a callee-saved register");
        if (value != 0x5A5A0000 + i) {
            throw std::runtime_error("the entry point did not preserve a callee-saved register");
        }
    }
    FixtureRequest result;
    const auto bytes = ReadRam(REQUEST_ADDRESS, sizeof result);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(&result));
    return result;
}

void FixtureMachine::WriteRam(uint32_t address, const std::vector<uint8_t>& bytes) {
    Check(uc_mem_write(engine_, address, bytes.data(), bytes.size()), "writing RAM");
}

std::vector<uint8_t> FixtureMachine::ReadRam(uint32_t address, uint32_t length) {
    std::vector<uint8_t> bytes(length);
    Check(uc_mem_read(engine_, address, bytes.data(), length), "reading RAM");
    return bytes;
}

void FixtureMachine::OnInstruction(uc_engine*, uint64_t address, uint32_t, void* machine) {
    // Unicorn calls this before the instruction executes, so the address is already current when
    // that instruction touches the device.
    static_cast<FixtureMachine*>(machine)->instruction_ = static_cast<uint32_t>(address);
}

uint64_t FixtureMachine::OnMmioRead(uc_engine*, uint64_t offset, unsigned size, void* machine) {
    auto* self = static_cast<FixtureMachine*>(machine);
    // The value depends on the offset alone: earlier writes are recorded but never read back.
    const uint32_t value = MmioPattern(offset);
    self->mmio_.push_back({self->instruction_, false, static_cast<uint32_t>(offset), size, value});
    return value;
}

void FixtureMachine::OnMmioWrite(uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                                 void* machine) {
    auto* self = static_cast<FixtureMachine*>(machine);
    self->mmio_.push_back({self->instruction_, true, static_cast<uint32_t>(offset), size, value});
}
