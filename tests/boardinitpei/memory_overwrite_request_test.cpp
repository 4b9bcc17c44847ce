// Reading the memory-overwrite-request variable into a pool buffer, and every way it can fail.
#include "PoweredBoard.h"
#include "pi/Guids.h"
#include "policy/MemoryOverwriteRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// One row sets up a board and names the status the read must return. An absent `variable` means
// the variable is never created, while an engaged but empty vector creates it with no bytes; both
// must end in STATUS_NOT_FOUND. Rows expecting success must hold at least one byte, because the
// test then reads `(*c.variable)[0]`.
struct MorCase {
    const char* what;
    std::optional<std::vector<uint8_t>> variable;
    bool variablePpi;
    // Ordinal of the allocation to fail, counted from 1; without a value none fails.
    std::optional<uint32_t> failAllocation;
    StatusCode status;
};

const MorCase MOR_CASES[] = {
    {"clear requested", std::vector<uint8_t>{0x01}, true, {}, STATUS_SUCCESS},
    {"no request", std::vector<uint8_t>{0x00}, true, {}, STATUS_SUCCESS},
    {"a longer variable is read whole",
     std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55},
     true,
     {},
     STATUS_SUCCESS},
    {"missing", {}, true, {}, STATUS_NOT_FOUND},
    {"an empty variable holds no request", std::vector<uint8_t>{}, true, {}, STATUS_NOT_FOUND},
    {"no variable PPI: the look-up's status",
     std::vector<uint8_t>{0x01},
     false,
     {},
     STATUS_NOT_FOUND},
    {"the buffer cannot be allocated", std::vector<uint8_t>{0x01}, true, 1,
     STATUS_OUT_OF_RESOURCES},
};

TEST(ReadMemoryOverwriteRequest, HandsOverThePoolBufferOnlyOnSuccess) {
    for (const MorCase& c : MOR_CASES) {
        SCOPED_TRACE(c.what);
        vboard::Scenario scenario = vboard::DefaultScenario();
        if (c.variable) {
            scenario.variables.push_back({u"MemoryOverwriteRequestControl",
                                          MEMORY_OVERWRITE_REQUEST_VARIABLE_GUID, 7, *c.variable});
        }
        scenario.faults.failAllocation = c.failAllocation;
        PoweredBoard powered(scenario);
        if (c.variablePpi) {
            powered.session->modules().InstallVariablePpi();
        }
        // Starting from a non-null marker proves that a failed read clears the caller's pointer,
        // rather than leaving it as it was.
        void* data = reinterpret_cast<void*>(0x1234);
        EXPECT_EQ(ReadMemoryOverwriteRequest(&data), c.status);
        if (c.status != STATUS_SUCCESS) {
            EXPECT_EQ(data, nullptr);
            continue;
        }
        ASSERT_NE(data, nullptr);
        // The length comes from the row, so the five-byte variable is compared to its last byte.
        EXPECT_EQ(std::memcmp(data, c.variable->data(), c.variable->size()), 0);
        // Only bit 0 carries the request: 0x11 gives 1 and 0x00 gives 0.
        EXPECT_EQ(MEMORY_OVERWRITE_REQUEST_CLEAR.Get(*static_cast<uint8_t*>(data)),
                  (*c.variable)[0] & 1);
    }
}

TEST(ReadMemoryOverwriteRequest, ANullPointerIsAnInvalidParameter) {
    PoweredBoard powered;
    powered.session->modules().InstallVariablePpi();
    EXPECT_EQ(ReadMemoryOverwriteRequest(nullptr), STATUS_INVALID_PARAMETER);
}

} // namespace
