/*
 * Writes three plain-text sections about the board's GPIO state to a stream the caller owns: the
 * pad table, the GPE group maps with the sideband messages, and the I2C expanders with their
 * transfers. Each public function works from the boot record alone, so none depends on another
 * having run. The private helpers only build strings, and the section functions do the writing.
 * The pad heading and the pad rows go through one format, which keeps their columns in line.
 */
#include "GpioText.h"

#include "GpioFindings.h"
#include "TextForms.h"
#include "devices/PwrmRegisters.h"

#include <fmt/format.h>

#include <string>

namespace sim {

using vboard::BootRecord;
using vboard::ExpanderObservation;
using vboard::GpeMapObservation;
using vboard::GPIO_MISC_CONFIG;
using vboard::GPIO_MISC_CONFIG_GPE_MAP_SHIFT;
using vboard::GpioObservations;
using vboard::GpioPadState;
using vboard::I2cTransaction;
using vboard::PWRM_GPIO_GPE_MAP;
using vboard::SidebandMessage;

namespace {

std::string Flag(bool set) {
    return set ? "1" : "0";
}

// The pad table's columns, for its heading and its rows alike.
template <typename... Cells>
std::string PadColumns(const Cells&... cells) {
    // Takes seven cells after the indent. A register such as 0x44000300 is 10 characters in a
    // column of 12, which leaves a gap of two. The last cell has no width, so nothing pads the end
    // of the line; the line end is left to the caller.
    return fmt::format("{}{:<12}{:<12}{:<12}{:<7}{:<9}{:<5}{}", INDENT, cells...);
}

std::string PadLine(const AppliedPadRow& row) {
    // A table row may name a pad the chip does not have. There is no state to print then, so only
    // the ID is set in its column.
    if (row.pad == nullptr) {
        return fmt::format("{}{:<12}no such pad on this PCH\n", INDENT, Hex(row.row->PadId, 8));
    }
    const GpioPadState& pad = row.pad->state;
    return PadColumns(Hex(row.row->PadId, 8), Hex(pad.dw0, 8), Hex(pad.dw1, 8), pad.ownership,
                      Flag(pad.hostSoftwareOwned), Flag(pad.gpeEnabled), PadLocksText(pad)) +
           (row.pad->programmed ? "" : "  (not written)") + "\n";
}

std::string GpeMapText(uint32_t value, uint32_t shift) {
    // The shift brings the map field down to bit 0 for GpeGroups, while the hex printed below is
    // the whole register, unshifted.
    const auto groups = GpeGroups(value >> shift);
    return Hex(value, 8) + " (GPE0 DW0 group " + std::to_string(groups[0]) + ", DW1 group " +
           std::to_string(groups[1]) + ", DW2 group " + std::to_string(groups[2]) + ")";
}

} // namespace

void GpioPadsSection(std::ostream& out, const BootRecord& boot) {
    const auto applied = FindAppliedGpioTable(boot);
    if (!applied) {
        out << "GPIO pads: not programmed (no PlatformInfoHob for the GPIO step)\n";
        return;
    }
    size_t programmed = 0;
    for (const AppliedPadRow& row : applied->rows) {
        // The null test has to come first: a row without a pad counts as not written.
        programmed += row.pad != nullptr && row.pad->programmed ? 1 : 0;
    }
    out << "GPIO pads (" << applied->name << ", by strap " << Hex(boot.board.strap, 2) << "; "
        << applied->rows.size() << " rows, " << programmed << " of their pads written)\n";
    out << PadColumns("pad", "DW0", "DW1", "owner", "host-sw", "GPE", "locks") << '\n';
    for (const AppliedPadRow& row : applied->rows) {
        out << PadLine(row);
    }
}

void GpeGroupMapSection(std::ostream& out, const BootRecord& boot) {
    const GpioObservations& gpio = boot.gpio;
    out << "GPE group mapping\n";
    // The PWRM register holds its map from bit 0, hence the shift of 0; the community registers
    // below need GPIO_MISC_CONFIG_GPE_MAP_SHIFT.
    out << Labelled(INDENT, "PWRM + " + Hex(PWRM_GPIO_GPE_MAP, 3),
                    gpio.pwrmGpeMap ? GpeMapText(*gpio.pwrmGpeMap, 0) : "PWRM not decoded");
    for (const GpeMapObservation& community : gpio.communities) {
        out << Labelled(INDENT,
                        "community " + Hex(community.portId, 2) + " " + Hex(GPIO_MISC_CONFIG, 2),
                        GpeMapText(community.value, GPIO_MISC_CONFIG_GPE_MAP_SHIFT));
    }
    out << Labelled(INDENT, "P2SB", gpio.p2sbHidden ? "hidden" : "visible");
    for (const SidebandMessage& message : gpio.sidebandMessages) {
        out << Labelled(INDENT, "sideband message",
                        "opcode " + Hex(message.opcode, 2) + " to " + Hex(message.portId, 2) + ":" +
                            Hex(message.offset, 4) + " = " + Hex(message.data, 8) + ", response " +
                            std::to_string(message.response));
    }
}

void ExpandersSection(std::ostream& out, const BootRecord& boot) {
    const GpioObservations& gpio = boot.gpio;
    out << "I2C expanders (controller 4 "
        << (gpio.i2cBase ? "at " + Hex(*gpio.i2cBase, 8) : std::string("absent")) << ", "
        << gpio.i2c.size() << " transfers)\n";
    for (const ExpanderObservation& expander : gpio.expanders) {
        // Six hex digits show 24 bits, one for each expander pin.
        out << Labelled(INDENT, "expander " + Hex(expander.address, 2),
                        "output " + Hex(expander.output, 6) + ", polarity " +
                            Hex(expander.polarity, 6) + ", configuration " +
                            Hex(expander.configuration, 6));
    }
    for (const I2cTransaction& transfer : gpio.i2c) {
        // The brackets around each choice are needed: + binds tighter than ?:, so without them the
        // text before would become part of the condition.
        out << Labelled(INDENT, "write to " + Hex(transfer.address, 2),
                        (transfer.bytes.empty() ? "no byte sent" : HexBytes(transfer.bytes)) +
                            (transfer.acknowledged ? ", acknowledged" : ", not acknowledged") +
                            (transfer.stopped ? ", stop" : ""));
    }
}

} // namespace sim
