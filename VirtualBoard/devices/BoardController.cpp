/*
 * Models the board controller's two I/O windows over one shared state: the selected page, the
 * strap and the array of fixed registers. The bus calls the nested port devices with window
 * offsets; they add the window's base back and pass full port numbers to the owner, where the
 * register rules live.
 */
#include "devices/BoardController.h"

namespace vboard {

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
    // Page 0 is selected from the start, so the status can be read before any page write.
    if (page_ == BOARD_STATUS_PAGE && port == BOARD_STATUS) {
        return ready_ ? BOARD_STATUS_READY : 0;
    }
    if (page_ == BOARD_STRAP_PAGE && port == BOARD_STRAP) {
        // Counted only when the strap page is selected; the same port on another page falls
        // through to 0.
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

uint8_t BoardController::Window::ReadPort(uint16_t offset) {
    return owner_.WindowRead(BOARD_WINDOW_BASE + offset);
}

void BoardController::Window::WritePort(uint16_t offset, uint8_t value) {
    owner_.WindowWrite(BOARD_WINDOW_BASE + offset, value);
}

uint8_t BoardController::Fixed::ReadPort(uint16_t offset) {
    return owner_.FixedRead(BOARD_FIXED_BASE + offset);
}

void BoardController::Fixed::WritePort(uint16_t offset, uint8_t value) {
    owner_.FixedWrite(BOARD_FIXED_BASE + offset, value);
}

} // namespace vboard
