// A powered board for the memory policy: the processor and host bridge it reports, the published
// PlatformInfo of a board id, the variable PPI, and the policy created and updated on it.
#pragma once

#include "PoweredBoard.h"
#include "devices/BoardModels.h"
#include "memory/MemoryConfiguration.h"
#include "memory/MemoryPolicy.h"
#include "pi/Guids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

// The desktop part at stepping 1: block 1 +0x08 is 0x00AAA88A and it is not early.
inline constexpr uint32_t MEMORY_TEST_CPUID = 0x000506E1;

inline vboard::Scenario MemoryScenario(std::optional<uint16_t> boardId) {
    vboard::Scenario scenario = vboard::DefaultScenario();
    scenario.cpu.signature = MEMORY_TEST_CPUID;
    if (boardId) {
        const auto id = *boardId;
        scenario.hobs.push_back(
            {PLATFORM_INFO_HOB_GUID,
             {1, 1, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0, 0, 0, 0, 0}});
    }
    return scenario;
}

struct MemoryPolicyBoard {
    explicit MemoryPolicyBoard(vboard::Scenario scenario) : powered(std::move(scenario)) {
        powered.session->modules().InstallVariablePpi();
        if (powered.board.scenario().memory.overrideGate) {
            powered.session->InstallOverrideGatePpi();
        }
    }

    MemoryPolicyRecord* CreateAndUpdate(const PlatformConfig& config = PlatformConfigDefaults) {
        MemoryPolicy* policy = nullptr;
        EXPECT_EQ(CreateMemoryPolicy(&policy), STATUS_SUCCESS);
        if (policy == nullptr) {
            return nullptr;
        }
        EXPECT_EQ(UpdateMemoryPolicyFrom(policy, config), STATUS_SUCCESS);
        return reinterpret_cast<MemoryPolicyRecord*>(policy);
    }

    // The first `length` data bytes of the first GUID HOB named `guid` (its data area is
    // padded to a multiple of 8), or nullopt when there is none or its data is shorter.
    std::optional<std::vector<uint8_t>> HobData(const Guid& guid, size_t length) {
        for (const auto& hob : powered.session->Record().hobs) {
            if (hob.guid && std::memcmp(&*hob.guid, &guid, sizeof(Guid)) == 0) {
                if (hob.data.size() < length || hob.data.size() >= length + 8) {
                    return std::nullopt;
                }
                return std::vector<uint8_t>(hob.data.begin(), hob.data.begin() + length);
            }
        }
        return std::nullopt;
    }
    bool HasHob(const Guid& guid) {
        for (const auto& hob : powered.session->Record().hobs) {
            if (hob.guid && std::memcmp(&*hob.guid, &guid, sizeof(Guid)) == 0) {
                return true;
            }
        }
        return false;
    }

    PoweredBoard powered;
};
