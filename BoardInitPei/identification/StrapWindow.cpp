#include "identification/StrapWindow.h"

#include "core/BoundedWait.h"
#include "core/HwAccess.h"
#include "identification/ConsoleSelection.h"

constexpr uint16_t BOARD_PAGE_SELECT = 0x9FF;
constexpr uint16_t BOARD_STATUS = 0x904;
constexpr uint16_t BOARD_STRAP = 0x982;
constexpr uint16_t BOARD_HOME_PAGE = 0xA03;
constexpr uint8_t BOARD_STATUS_PAGE = 0x00;
constexpr uint8_t BOARD_STRAP_PAGE = 0x0C;
constexpr uint8_t BOARD_STATUS_READY = 0x04;
constexpr uint8_t BOARD_HOME_PAGE_MASK = 0x0F;

// The controller's firmware answers within a few polls; no stall between them.
constexpr WaitBound BOARD_CONTROLLER_READY_WAIT{BOARD_CONTROLLER_READY_POLLS, 0};

BOUNDED_WAIT_FUNCTION bool WaitBoardControllerReady() {
    return PollUntil(BOARD_CONTROLLER_READY_WAIT, [&]() WAIT_ATTEMPT {
        IoWrite8(BOARD_PAGE_SELECT, BOARD_STATUS_PAGE);
        return (IoRead8(BOARD_STATUS) & BOARD_STATUS_READY) != 0;
    });
}

uint8_t ReadBoardStrap() {
    (void)WaitBoardControllerReady(); // a controller never ready still gets its strap read
    IoWrite8(BOARD_PAGE_SELECT, BOARD_STRAP_PAGE);
    const uint8_t strap = IoRead8(BOARD_STRAP);
    // Leave the page the controller's own firmware expects selected.
    IoWrite8(BOARD_PAGE_SELECT, IoRead8(BOARD_HOME_PAGE) & BOARD_HOME_PAGE_MASK);
    return strap;
}
