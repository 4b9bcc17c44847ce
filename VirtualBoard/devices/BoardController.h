// The board controller's I/O windows, which hand the firmware the board strap.
//
// - 0x900..0x9FF: a paged window; 0x9FF selects the page (read back as written). Page 0 holds
//   the status at 0x904 (bit 2: ready), page 0x0C the board configuration byte at 0x982. Other
//   registers of the window read 0 and ignore writes.
// - 0xA00..0xA3F: fixed registers. 0xA03 is read-only: its low 4 bits name the page firmware
//   leaves selected (0), its high nibble the controller revision (1). 0xA22 and 0xA2E control the
//   console wiring and keep what is written. The rest read 0 and ignore writes.
//
// A controller that is not ready never sets the ready bit; the strap reads the same either way.
#pragma once

#include "bus/Bus.h"
#include "bus/Device.h"

#include <array>
#include <cstdint>

namespace vboard {

inline constexpr uint16_t BOARD_WINDOW_BASE = 0x900;
inline constexpr uint16_t BOARD_WINDOW_SIZE = 0x100;
inline constexpr uint16_t BOARD_PAGE_SELECT = 0x9FF;
inline constexpr uint16_t BOARD_STATUS = 0x904;
inline constexpr uint16_t BOARD_STRAP = 0x982;
inline constexpr uint8_t BOARD_STATUS_PAGE = 0x00;
inline constexpr uint8_t BOARD_STRAP_PAGE = 0x0C;
inline constexpr uint8_t BOARD_STATUS_READY = 1u << 2;

inline constexpr uint16_t BOARD_FIXED_BASE = 0xA00;
inline constexpr uint16_t BOARD_FIXED_SIZE = 0x40;
inline constexpr uint16_t BOARD_HOME_PAGE = 0xA03;
inline constexpr uint16_t BOARD_CONSOLE_CONTROL = 0xA22;
inline constexpr uint16_t BOARD_CONSOLE_CONFIG = 0xA2E;
inline constexpr uint8_t BOARD_HOME_PAGE_VALUE = 0x10; // revision 1, home page 0

class BoardController {
public:
    BoardController(uint8_t strap, bool ready);
    BoardController(const BoardController&) = delete;
    BoardController& operator=(const BoardController&) = delete;

    void Attach(Bus& bus);

    uint8_t Page() const { return page_; }
    uint8_t Strap() const { return strap_; }
    uint8_t ConsoleControl() const { return fixed_[BOARD_CONSOLE_CONTROL - BOARD_FIXED_BASE]; }
    uint8_t ConsoleConfig() const { return fixed_[BOARD_CONSOLE_CONFIG - BOARD_FIXED_BASE]; }
    // Reads of the strap register with the strap page selected.
    uint32_t StrapReads() const { return strapReads_; }

private:
    class Window : public BytePortDevice {
    public:
        explicit Window(BoardController& owner) : owner_(owner) {}

    private:
        uint8_t ReadPort(uint16_t offset) override;
        void WritePort(uint16_t offset, uint8_t value) override;

        BoardController& owner_;
    };
    class Fixed : public BytePortDevice {
    public:
        explicit Fixed(BoardController& owner) : owner_(owner) {}

    private:
        uint8_t ReadPort(uint16_t offset) override;
        void WritePort(uint16_t offset, uint8_t value) override;

        BoardController& owner_;
    };

    uint8_t WindowRead(uint16_t port);
    void WindowWrite(uint16_t port, uint8_t value);
    uint8_t FixedRead(uint16_t port) const;
    void FixedWrite(uint16_t port, uint8_t value);

    uint8_t strap_;
    bool ready_;
    uint8_t page_ = 0;
    uint32_t strapReads_ = 0;
    std::array<uint8_t, BOARD_FIXED_SIZE> fixed_{};
    Window window_{*this};
    Fixed fixedPorts_{*this};
};

} // namespace vboard
