/*
 * Turns the GPIO part of a boot record into one JSON object, built by a helper for each kind of
 * observation and joined in GpioJson. The pad table comes from FindAppliedGpioTable, which takes
 * the whole boot record; the other helpers read just its gpio observations. Registers, ports and
 * addresses go out as plain JSON numbers, byte strings as hex text, and a table that was not
 * applied as null. Nothing is kept between calls.
 */
#include "GpioJson.h"

#include "GpioFindings.h"
#include "JsonForms.h"
#include "TextForms.h"

namespace sim {

using vboard::BootRecord;
using vboard::ExpanderObservation;
using vboard::GpeMapObservation;
using vboard::GpioObservations;
using vboard::GpioPadState;
using vboard::I2cTransaction;
using vboard::SidebandMessage;

namespace {

Json PadJson(const AppliedPadRow& row) {
    Json pad = {{"pad", row.row->PadId}, {"pad_config", row.row->PadConfig}};
    // A reader has to test `present` before the members below: for a pad the board lacks the
    // object ends here, since there is no state to read.
    pad["present"] = row.pad != nullptr;
    if (row.pad == nullptr) {
        return pad;
    }
    const GpioPadState& state = row.pad->state;
    pad["programmed"] = row.pad->programmed;
    pad["dw0"] = state.dw0;
    pad["dw1"] = state.dw1;
    pad["ownership"] = state.ownership;
    pad["host_software_owned"] = state.hostSoftwareOwned;
    pad["gpe_enabled"] = state.gpeEnabled;
    pad["config_locked"] = state.configLocked;
    pad["tx_locked"] = state.txLocked;
    return pad;
}

Json TableJson(const BootRecord& boot) {
    const auto applied = FindAppliedGpioTable(boot);
    if (!applied) {
        // nullptr becomes JSON null, so the `table` member is there even when no table was
        // applied, and can be told from a table with an empty `pads` array.
        return nullptr;
    }
    // Json::array() keeps the result an array when there are no rows; a default-made Json would
    // come out as null.
    Json pads = Json::array();
    for (const AppliedPadRow& row : applied->rows) {
        pads.push_back(PadJson(row));
    }
    // Each inner pair starts with a string, so the library reads the list as an object and not as
    // an array. The move saves copying the pads.
    return {{"name", applied->name}, {"pads", std::move(pads)}};
}

Json GpeMapJson(const GpioObservations& gpio) {
    Json communities = Json::array();
    for (const GpeMapObservation& community : gpio.communities) {
        communities.push_back({{"port_id", community.portId}, {"value", community.value}});
    }
    return {{"pwrm", OrNull(gpio.pwrmGpeMap)}, {"communities", std::move(communities)}};
}

Json SidebandJson(const GpioObservations& gpio) {
    Json messages = Json::array();
    for (const SidebandMessage& message : gpio.sidebandMessages) {
        messages.push_back({{"port_id", message.portId},
                            {"offset", message.offset},
                            {"opcode", message.opcode},
                            {"data", message.data},
                            {"response", message.response}});
    }
    return messages;
}

Json I2cJson(const GpioObservations& gpio) {
    Json transfers = Json::array();
    for (const I2cTransaction& transfer : gpio.i2c) {
        transfers.push_back({{"address", transfer.address},
                             {"bytes", HexBytes(transfer.bytes)},
                             {"acknowledged", transfer.acknowledged},
                             {"stopped", transfer.stopped}});
    }
    return {{"base", OrNull(gpio.i2cBase)}, {"transfers", std::move(transfers)}};
}

Json ExpandersJson(const GpioObservations& gpio) {
    Json expanders = Json::array();
    for (const ExpanderObservation& expander : gpio.expanders) {
        expanders.push_back({{"address", expander.address},
                             {"output", expander.output},
                             {"polarity", expander.polarity},
                             {"configuration", expander.configuration}});
    }
    return expanders;
}

} // namespace

Json GpioJson(const BootRecord& boot) {
    return {{"table", TableJson(boot)},
            {"gpe_map", GpeMapJson(boot.gpio)},
            {"p2sb_hidden", boot.gpio.p2sbHidden},
            {"sideband_messages", SidebandJson(boot.gpio)},
            {"i2c", I2cJson(boot.gpio)},
            {"expanders", ExpandersJson(boot.gpio)}};
}

} // namespace sim
