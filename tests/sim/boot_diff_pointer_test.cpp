// The boot diff reads pointers where they point: two host boots of one scenario whose PEI memory
// lies at different addresses (as under AddressSanitizer's allocator) show no difference, while a
// pointer that points elsewhere in the pool, or a hand-off HOB bound that moved within PEI
// memory, still does.
#include "BootDiff.h"
#include "compare/BackendBoot.h"
#include "guest/HostGuest.h"
#include "pi/Guids.h"
#include "pi/PiHob.h"
#include "policy/CpuPolicy.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace sim {
namespace {

// The host backend with its PEI memory at `peiMemory`, in a buffer the test keeps, so that two
// boots can be placed apart however the allocator would have placed them.
class PlacedPeiMemoryGuest final : public vboard::Guest {
public:
    explicit PlacedPeiMemoryGuest(uint32_t peiMemory) : peiMemory_(peiMemory) {}
    PlacedPeiMemoryGuest(const PlacedPeiMemoryGuest&) = delete;
    PlacedPeiMemoryGuest& operator=(const PlacedPeiMemoryGuest&) = delete;
    // What the foundation forbade (the sanitized build poisons it) is the test's again.
    ~PlacedPeiMemoryGuest() override { host_->AllowAccess(peiMemory_, peiMemorySize_); }

    std::string_view BackendName() const override { return host_->BackendName(); }
    uint32_t MapRam(std::string_view name, uint32_t preferredBase, uint32_t size) override {
        if (name != "pei-memory") {
            return host_->MapRam(name, preferredBase, size);
        }
        peiMemorySize_ = size;
        return peiMemory_;
    }
    uint32_t MapFlash(std::string_view name, uint32_t top,
                      std::span<const uint8_t> bytes) override {
        return host_->MapFlash(name, top, bytes);
    }
    std::span<std::byte> Bytes(uint32_t address, uint32_t length) override {
        return host_->Bytes(address, length);
    }
    uint64_t Call(uint32_t function, std::span<const uint32_t> args) override {
        return host_->Call(function, args);
    }
    uint32_t AddServiceEntry(std::string name, vboard::ServiceHandler handler,
                             vboard::ServiceKind kind) override {
        return host_->AddServiceEntry(std::move(name), std::move(handler), kind);
    }
    uint32_t ModuleEntryPoint() const override { return host_->ModuleEntryPoint(); }
    std::string ModuleFunctionAt(uint32_t address) const override {
        return host_->ModuleFunctionAt(address);
    }
    void ForbidAccess(uint32_t address, uint32_t length) override {
        host_->ForbidAccess(address, length);
    }
    void AllowAccess(uint32_t address, uint32_t length) override {
        host_->AllowAccess(address, length);
    }

private:
    std::unique_ptr<vboard::Guest> host_ = vboard::MakeHostGuest();
    uint32_t peiMemory_;
    uint32_t peiMemorySize_ = 0;
};

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

constexpr uint32_t PAGE = 4096;
constexpr uint32_t SHIFT = 0x30000;

vboard::Booted BootWithPeiMemoryAt(uint32_t peiMemory) {
    return vboard::BootWith(vboard::DefaultScenario(), [peiMemory](vboard::Bus&) {
        return std::make_unique<PlacedPeiMemoryGuest>(peiMemory);
    });
}

BootDiff Diff(const vboard::Booted& a, const vboard::Booted& b) {
    return DiffBoots({a.record, a.trace}, {b.record, b.trace});
}

std::vector<uint8_t>& CpuPolicyBytes(vboard::BootRecord& boot) {
    for (vboard::PpiDataRecord& ppi : boot.ppiData) {
        if (std::memcmp(&ppi.guid, &CPU_POLICY_PPI_GUID, sizeof(Guid)) == 0) {
            return ppi.data;
        }
    }
    throw std::logic_error("the boot published no CpuPolicy");
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + offset, sizeof(word));
    return word;
}

// Two boots of the default scenario, the second with its PEI memory SHIFT bytes above the first's.
class BootDiffPointers : public testing::Test {
protected:
    uint32_t Room() const { return reinterpret_cast<uint32_t>(room_.get()); }

    const std::unique_ptr<void, FreeDeleter> room_{
        std::aligned_alloc(PAGE, vboard::PEI_MEMORY_SIZE + SHIFT)};
    const vboard::Booted near_ = BootWithPeiMemoryAt(Room());
    vboard::Booted far_ = BootWithPeiMemoryAt(Room() + SHIFT);
};

TEST_F(BootDiffPointers, TheSameBootWithPeiMemoryElsewhereShowsNoDifference) {
    ASSERT_EQ(far_.record.poolBase - near_.record.poolBase, SHIFT);
    // The boot has pool pointers to compare: CpuPolicy's two records.
    const uint32_t extension =
        WordAt(CpuPolicyBytes(far_.record), offsetof(CpuPolicy, CpuExtension));
    ASSERT_LT(extension - far_.record.poolBase, vboard::PEI_POOL_SIZE);

    const BootDiff diff = Diff(near_, far_);
    for (const FieldChange& change : diff.fields) {
        ADD_FAILURE() << change.record << "." << change.field << ": " << change.before << " → "
                      << change.after;
    }
    EXPECT_TRUE(diff.hobsChanged.empty()) << diff.hobsChanged.front();
    EXPECT_TRUE(diff.Empty());
}

TEST_F(BootDiffPointers, APointerToAnotherPoolOffsetShowsBothOffsets) {
    std::vector<uint8_t>& policy = CpuPolicyBytes(far_.record);
    constexpr size_t AT = offsetof(CpuPolicy, CpuExtension);
    const uint32_t offset = WordAt(policy, AT) - far_.record.poolBase;
    const uint32_t moved = WordAt(policy, AT) + 0x20;
    std::memcpy(policy.data() + AT, &moved, sizeof(moved));

    const BootDiff diff = Diff(near_, far_);
    ASSERT_EQ(diff.fields.size(), 1u);
    EXPECT_EQ(diff.fields[0].record, "CpuPolicy");
    EXPECT_EQ(diff.fields[0].field, "CpuExtension");
    EXPECT_EQ(diff.fields[0].before, fmt::format("pool+0x{:X}", offset));
    EXPECT_EQ(diff.fields[0].after, fmt::format("pool+0x{:X}", offset + 0x20));

    constexpr uint32_t NONE = 0;
    std::memcpy(policy.data() + AT, &NONE, sizeof(NONE));
    const BootDiff cleared = Diff(near_, far_);
    ASSERT_EQ(cleared.fields.size(), 1u);
    EXPECT_EQ(cleared.fields[0].after, "0x00000000");
}

TEST_F(BootDiffPointers, AHandOffBoundMovedWithinPeiMemoryChangesTheHob) {
    vboard::HobRecord& handOff = far_.record.hobs.front();
    ASSERT_EQ(handOff.type, HOB_TYPE_HANDOFF);
    constexpr size_t FREE_BOTTOM =
        offsetof(HobHandoffInfoTable, EfiFreeMemoryBottom) - sizeof(HobHeader);
    uint64_t bottom = 0;
    std::memcpy(&bottom, handOff.data.data() + FREE_BOTTOM, sizeof(bottom));
    bottom += 8;
    std::memcpy(handOff.data.data() + FREE_BOTTOM, &bottom, sizeof(bottom));

    const BootDiff diff = Diff(near_, far_);
    ASSERT_EQ(diff.hobsChanged.size(), 1u);
    EXPECT_EQ(diff.hobsChanged[0], "HANDOFF");
}

} // namespace
} // namespace sim
