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

BOUNDED_WAIT_FUNCTION void WaitBoardControllerReady() {
    for (uint32_t poll = 0; poll < BOARD_CONTROLLER_READY_POLLS; ++poll) {
        IoWrite8(BOARD_PAGE_SELECT, BOARD_STATUS_PAGE);
        if ((IoRead8(BOARD_STATUS) & BOARD_STATUS_READY) != 0) {
            return;
        }
    }
}

uint8_t ReadBoardStrap() {
    // A controller that never reports ready still gets its strap read.
    WaitBoardControllerReady();
    IoWrite8(BOARD_PAGE_SELECT, BOARD_STRAP_PAGE);
    const uint8_t strap = IoRead8(BOARD_STRAP);
    // Leave the page the controller's own firmware expects selected.
    IoWrite8(BOARD_PAGE_SELECT, IoRead8(BOARD_HOME_PAGE) & BOARD_HOME_PAGE_MASK);
    return strap;
}
