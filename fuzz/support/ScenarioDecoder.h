// A scenario from a fuzzer's bytes: every key a scenario file can set, decoded field by field
// with FuzzedDataProvider instead of parsed from TOML text, so that a mutation changes what the
// board does rather than whether the text parses.
//
// Every value lies in the range the scenario reader (scenario/ScenarioToml.cpp) accepts, and
// every combination is one a file could state: a decoded scenario is a scenario the tool boots.
// The input starts (from its end, where FuzzedDataProvider takes integers) with a 32-bit mask of
// the parts it changes; a part whose bit is clear keeps the default board's values, so the empty
// input is the default scenario and a mutation of one bit brings in one part.
#pragma once

#include "scenario/Scenario.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

struct DecodeOptions {
    // Whether the decoder may state the knobs that make one of the module's waits of a second or
    // more run to its end (ScenarioPart::LengthyWaits): an SMBus controller stuck busy, a target
    // that stops handing out bytes, no SMBus function (each a million polls), a management engine
    // busy for more than a few reads, an RTC update that never ends, a pending TCO event (the TCO
    // timer run once, stuck or not); and of ScenarioPart::Absences an absent SMBus function
    // (00:1F.4, a million polls too), a RDRAND that never delivers (seconds on the emulator) and a
    // PM timer that stands still. Each costs the host or the emulator from a tenth of a second to
    // seconds, so with false they keep the default board's values and a boot stays short. The other
    // stuck devices (board controller, P2SB, I2C controller, mailboxes, the memory code's SMBus)
    // give up within milliseconds and are always decoded.
    bool lengthyWaits = true;
};

// Which part of the scenario a bit of the leading mask decodes (DecodeScenario's order).
enum class ScenarioPart : uint32_t {
    BootMode,
    Tsc,
    Ppis,
    Faults,
    PchIdentity,
    PchFunctions,
    Fru,
    BoardController,
    PchLocks,
    PchLan,
    PchLanes,
    PowerOn,
    Capsule,
    Me,
    Gpio,
    I2c,
    Cpu,
    Variables,
    Hobs,
    Defaults,
    MemoryIdentity,
    MemoryCmos,
    MemoryResources,
    MemorySpd,
    MemoryCode,
    LengthyWaits,
    Absences,
    Count,
};

vboard::Scenario DecodeScenario(const uint8_t* data, size_t size,
                                const DecodeOptions& options = {});

// The input that decodes to `scenario` (the seed corpus is made so), its name aside; the parts
// that equal the default board's are left out. Throws std::invalid_argument on a value the
// decoder does not produce. With `options.lengthyWaits` false the knobs it names are not encoded.
std::vector<uint8_t> EncodeScenario(const vboard::Scenario& scenario,
                                    const DecodeOptions& options = {});

} // namespace fuzz
