// CpuPolicy with the safer-mode block it points to, and MePolicy, field by field from the
// module's own record declarations and bit fields.
#include "Records.h"

#include "pi/Guids.h"
#include "policy/CpuPolicy.h"
#include "policy/MePolicy.h"

#include <array>

namespace sim {
namespace {

// The masks are the module's own constants, so a bit that moves there is followed here without an
// edit. A bit added there needs a new row, because nothing in this table checks that the set is
// complete.
constexpr RecordBits CPU_OPTION_BITS[] = {
    {"Option0", CPU_OPTIONS_OPTION0},        {"Option2", CPU_OPTIONS_OPTION2},
    {"Option3", CPU_OPTIONS_OPTION3},        {"Option4", CPU_OPTIONS_OPTION4},
    {"SgxEnabled", CPU_OPTIONS_SGX_ENABLED}, {"Option6", CPU_OPTIONS_OPTION6},
};

// The reserved bytes are not written by the module, so they are not shown.
constexpr RecordField CPU_POLICY_FIELDS[] = {
    RECORD_FIELD(CpuPolicy, Revision),       RECORD_FIELD(CpuPolicy, CpuOptions, CPU_OPTION_BITS),
    RECORD_FIELD(CpuPolicy, PrmrrSize),      RECORD_FIELD(CpuPolicy, SmxBlock),
    RECORD_FIELD(CpuPolicy, FirstSizeField), RECORD_FIELD(CpuPolicy, SecondSizeField),
    RECORD_FIELD(CpuPolicy, CpuExtension),
};

constexpr RecordBits SMX_WORD_50_BITS[] = {
    {"Bit0", SMX_WORD_50_BIT0},
};

constexpr RecordField SMX_BLOCK_FIELDS[] = {
    RECORD_FIELD(SmxBlock, SmxValue0),
    RECORD_FIELD(SmxBlock, SmxValue8),
    RECORD_FIELD(SmxBlock, SmxWord50, SMX_WORD_50_BITS),
};

constexpr RecordBits ME_FLAG_BITS[] = {
    {"OptionsByte6", ME_FLAGS_OPTIONS_BYTE6},   {"OptionsByte11", ME_FLAGS_OPTIONS_BYTE11},
    {"OptionsByte10", ME_FLAGS_OPTIONS_BYTE10}, {"ExtensionByte8", ME_FLAGS_EXTENSION_BYTE8},
    {"OptionsByte2", ME_FLAGS_OPTIONS_BYTE2},   {"ExtensionByte10", ME_FLAGS_EXTENSION_BYTE10},
};

constexpr RecordField ME_POLICY_FIELDS[] = {
    RECORD_FIELD(MePolicy, Revision),
    RECORD_FIELD(MePolicy, MeFlags, ME_FLAG_BITS),
    RECORD_FIELD(MePolicy, MeTimeout0),
    RECORD_FIELD(MePolicy, MeTimeout1),
};

// SmxBlock has no GUID of its own: its row is Linked, so it repeats the CpuPolicy GUID and adds
// the offset of the CpuPolicy member that points to the block. If that offset named another
// member, the block would be looked for through the wrong pointer. The array's length is deduced
// from the rows, so a new record needs just its row.
constexpr std::array CPU_ME_RECORDS = {
    RecordLayout{"CpuPolicy", CPU_POLICY_PPI_GUID, sizeof(CpuPolicy), CPU_POLICY_FIELDS,
                 RecordSource::Ppi},
    RecordLayout{"SmxBlock", CPU_POLICY_PPI_GUID, sizeof(SmxBlock), SMX_BLOCK_FIELDS,
                 RecordSource::Linked, offsetof(CpuPolicy, SmxBlock)},
    RecordLayout{"MePolicy", ME_POLICY_PPI_GUID, sizeof(MePolicy), ME_POLICY_FIELDS,
                 RecordSource::Ppi},
};

} // namespace

// The span views a constexpr array at namespace scope, so it stays valid for the whole run and the
// caller has nothing to free.
std::span<const RecordLayout> CpuMePolicyRecords() {
    return CPU_ME_RECORDS;
}

} // namespace sim
