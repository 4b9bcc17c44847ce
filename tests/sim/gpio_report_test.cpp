// The reports of the GPIO step, from hand-made observations: the applied table's pads with their
// final registers, the GPE group mapping and sideband messages, the expanders and the I2C
// transfers, and the JSON "gpio" member.
#include "JsonReport.h"
#include "Reports.h"
#include "SampleBoot.h"

#include <gtest/gtest.h>

#include <string>

namespace sim {

using vboard::BootRecord;
using vboard::GpioPadObservation;

namespace {

using nlohmann::json;

// Starts from the sample boot and overwrites its GPIO observations with values that the tests
// below look for one by one; changing a number here means changing the expected text and JSON too.
BootRecord GpioBoot() {
    BootRecord boot = SampleBoot();
    boot.board.strap = 0x41;
    GpioPadObservation pad;
    // Filled by position: pad, DW0, DW1 and ownership, then host-software owned, GPE enabled,
    // configuration locked and transmit locked. The JSON test below checks these eight by name.
    pad.state = {0x01080006, 0x84000500, 0x00001000, 1, true, false, true, false};
    pad.programmed = true;
    boot.gpio.pads = {pad};
    boot.gpio.pwrmGpeMap = 0x436;
    // Community registers hold the mapping eight bits higher than the PWRM one. 0x00043600
    // therefore agrees with 0x436, while 0x12345678 yields groups 6, 5 and 4, which shows that
    // each community is decoded from its own value.
    boot.gpio.communities = {{0xAF, 0x00043600}, {0xAE, 0x12345678}};
    boot.gpio.p2sbHidden = true;
    boot.gpio.sidebandMessages = {{0xAF, 0xA0, 0x13, 0xF, 0x00001000, 0}};
    boot.gpio.i2cBase = 0xFE028000;
    // One transfer that was acknowledged and carried four bytes, and one without an answer or
    // data, so both forms of the line appear.
    boot.gpio.i2c = {{0x22, true, true, {0x84, 0xFF, 0x0F, 0x00}}, {0x23, false, false, {}}};
    boot.gpio.expanders = {{0x22, 0xFFFFFF, 0x000000, 0x088CE0}};
    return boot;
}

TEST(GpioTextReport, ShowsThePadsOfTheAppliedTableWithTheirFinalRegisters) {
    const std::string text = ReportText(GpioBoot());
    // The expected lines keep their line breaks, so extra text at the end of a line is caught. The
    // table has 192 rows but a single observed pad, so other rows must read "no such pad on this
    // PCH".
    for (const std::string line : {
             "GPIO pads (BoardGpioTableStrapN, by strap 0x41; 192 rows, 1 of their pads written)\n",
             "  pad         DW0         DW1         owner  host-sw  GPE  locks\n",
             "  0x01080006  0x84000500  0x00001000  1      1        0    config\n",
             "  0x0100000B  no such pad on this PCH\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in\n" << text;
    }
}

TEST(GpioTextReport, ShowsTheGpeMappingTheP2sbAndTheExpanders) {
    const std::string text = ReportText(GpioBoot());
    // Fragments are matched instead of whole lines, which leaves the column layout free. 0x436 is
    // read from the lowest digit up: 6 for DW0, 3 for DW1, 4 for DW2.
    for (const std::string part : {
             "PWRM + 0x120",
             "0x00000436 (GPE0 DW0 group 6, DW1 group 3, DW2 group 4)",
             "community 0xAE 0x10",
             "0x12345678 (GPE0 DW0 group 6, DW1 group 5, DW2 group 4)",
             "hidden",
             "opcode 0x13 to 0xAF:0x00A0 = 0x00001000, response 0",
             "I2C expanders (controller 4 at 0xFE028000, 2 transfers)",
             "output 0xFFFFFF, polarity 0x000000, configuration 0x088CE0",
             "84ff0f00, acknowledged, stop",
             "write to 0x23",
             ", not acknowledged\n",
         }) {
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << " in\n" << text;
    }
}

TEST(GpioTextReport, SaysWhenTheStepDidNotRunOrTheControllerIsAbsent) {
    BootRecord boot = GpioBoot();
    // The observed pads stay in the record, yet the report must say "not programmed": the missing
    // HOB decides, not the list of pads.
    boot.hobs.clear();
    // An empty optional means that the device was not there, which the report must tell apart from
    // a base or mapping of zero.
    boot.gpio.i2cBase.reset();
    boot.gpio.pwrmGpeMap.reset();
    const std::string text = ReportText(boot);
    EXPECT_NE(text.find("GPIO pads: not programmed (no PlatformInfoHob for the GPIO step)\n"),
              std::string::npos);
    EXPECT_NE(text.find("controller 4 absent"), std::string::npos);
    EXPECT_NE(text.find("PWRM not decoded"), std::string::npos);
}

TEST(GpioJsonReport, CarriesTheTableThePadsAndTheDevices) {
    // Writing the report out and parsing it again tests the text that a consumer would read.
    const json report = json::parse(JsonReport(GpioBoot()).dump());
    // The at() calls throw on a missing key, so a renamed or dropped member fails the test instead
    // of reading as null.
    const json& gpio = report.at("gpio");
    EXPECT_EQ(gpio.at("table").at("name"), "BoardGpioTableStrapN");
    const json& pads = gpio.at("table").at("pads");
    ASSERT_EQ(pads.size(), 192u);
    const json* programmed = nullptr;
    // Finds the one observed pad by its number and requires the rest of the table's rows to be
    // marked as not present.
    for (const json& pad : pads) {
        if (pad.at("pad") == 0x01080006) {
            programmed = &pad;
        } else {
            EXPECT_FALSE(pad.at("present").get<bool>());
        }
    }
    // Must come before the dereference below; the pointer stays null if the observed pad is not in
    // the table.
    ASSERT_NE(programmed, nullptr);
    // JSON has no hexadecimal, so the numbers are decimal: 17301510 is 0x01080006, 2214593792 is
    // 0x84000500 and 4096 is 0x1000. The pad_config value comes from the applied table, as
    // GpioBoot supplies none.
    EXPECT_EQ(*programmed, json::parse(R"({"pad": 17301510, "pad_config": 312476355,
        "present": true, "programmed": true, "dw0": 2214593792, "dw1": 4096, "ownership": 1,
        "host_software_owned": true, "gpe_enabled": false, "config_locked": true,
        "tx_locked": false})"));
    EXPECT_EQ(gpio.at("gpe_map").at("pwrm"), 0x436);
    EXPECT_EQ(gpio.at("gpe_map").at("communities").at(1).at("value"), 0x12345678);
    EXPECT_TRUE(gpio.at("p2sb_hidden").get<bool>());
    EXPECT_EQ(gpio.at("sideband_messages").at(0).at("offset"), 0xA0);
    EXPECT_EQ(gpio.at("i2c").at("base"), 0xFE028000);
    // Transfer data is one string of lowercase hex digits, two per byte and in order, while
    // addresses and registers are plain numbers.
    EXPECT_EQ(gpio.at("i2c").at("transfers").at(0).at("bytes"), "84ff0f00");
    EXPECT_FALSE(gpio.at("i2c").at("transfers").at(1).at("acknowledged").get<bool>());
    EXPECT_EQ(gpio.at("expanders").at(0).at("configuration"), 0x088CE0);
}

} // namespace
} // namespace sim
