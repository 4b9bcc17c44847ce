#include "devices/BoardController.h"

namespace vboard {

namespace {

// Wider accesses take consecutive ports, low byte first.
template <typename ReadByte>
uint32_t ReadBytes(uint16_t port, unsigned width, ReadByte read) {
    uint32_t value = 0;
    for (unsigned byte = 0; byte < width / 8; ++byte) {
        value |= uint32_t{read(static_cast<uint16_t>(port + byte))} << (8 * byte);
    }
    return value;
}

template <typename WriteByte>
void WriteBytes(uint16_t port, unsigned width, uint32_t value, WriteByte write) {
    for (unsigned byte = 0; byte < width / 8; ++byte) {
        write(static_cast<uint16_t>(port + byte), static_cast<uint8_t>(value >> (8 * byte)));
    }
}

} // namespace

BoardController::BoardController(uint8_t strap, bool ready) : strap_(strap), ready_(ready) {
    fixed_[BOARD_HOME_PAGE - BOARD_FIXED_BASE] = BOARD_HOME_PAGE_VALUE;
}

void BoardController::Attach(Bus& bus) {
    bus.MapIo(BOARD_WINDOW_BASE, BOARD_WINDOW_SIZE, window_);
    bus.MapIo(BOARD_FIXED_BASE, BOARD_FIXED_SIZE, fixedPorts_);
}

uint8_t BoardController::WindowRead(uint16_t port) {
    if (port == BOARD_PAGE_SELECT) {
        return page_;
    }
    if (page_ == BOARD_STATUS_PAGE && port == BOARD_STATUS) {
        return ready_ ? BOARD_STATUS_READY : 0;
    }
    if (page_ == BOARD_STRAP_PAGE && port == BOARD_STRAP) {
        ++strapReads_;
        return strap_;
    }
    return 0;
}

void BoardController::WindowWrite(uint16_t port, uint8_t value) {
    if (port == BOARD_PAGE_SELECT) {
        page_ = value;
    }
}

uint8_t BoardController::FixedRead(uint16_t port) const {
    return fixed_[port - BOARD_FIXED_BASE];
}

void BoardController::FixedWrite(uint16_t port, uint8_t value) {
    if (port == BOARD_CONSOLE_CONTROL || port == BOARD_CONSOLE_CONFIG) {
        fixed_[port - BOARD_FIXED_BASE] = value;
    }
}

uint32_t BoardController::Window::IoRead(uint16_t offset, unsigned width) {
    return ReadBytes(BOARD_WINDOW_BASE + offset, width,
                     [this](uint16_t port) { return owner_.WindowRead(port); });
}

void BoardController::Window::IoWrite(uint16_t offset, unsigned width, uint32_t value) {
    WriteBytes(BOARD_WINDOW_BASE + offset, width, value,
               [this](uint16_t port, uint8_t byte) { owner_.WindowWrite(port, byte); });
}

uint32_t BoardController::Fixed::IoRead(uint16_t offset, unsigned width) {
    return ReadBytes(BOARD_FIXED_BASE + offset, width,
                     [this](uint16_t port) { return owner_.FixedRead(port); });
}

void BoardController::Fixed::IoWrite(uint16_t offset, unsigned width, uint32_t value) {
    WriteBytes(BOARD_FIXED_BASE + offset, width, value,
               [this](uint16_t port, uint8_t byte) { owner_.FixedWrite(port, byte); });
}

} // namespace vboard
