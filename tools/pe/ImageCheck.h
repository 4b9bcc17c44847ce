// What makes an image unfit to execute in place from flash as BoardInitPei, and what makes two
// XIP copies of it inconsistent.
#pragma once

#include "PeImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pe {

inline constexpr uint32_t XIP_BASE_ALIGNMENT = 32;

enum class FaultKind {
    Format,            // not a PE32 image at all
    Machine,           // not IA-32
    Subsystem,         // not an EFI boot-service driver
    BaseAlignment,     // ImageBase not 32-byte aligned
    BeyondFourGiB,     // ImageBase + SizeOfImage past the top of the 32-bit address space
    SectionName,       // a section other than .text, .rdata, .reloc
    WritableSection,   // flash cannot be written
    UninitialisedData, // flash holds no zero-filled tail
    Imports,           // nothing resolves imports in PEI
    Tls,               // no thread-local storage without a loader
    MissingRelocations,
    BadRelocations,
    RvaNotFileOffset, // the file is not its own memory image
    CopyMismatch,     // two XIP copies differ other than by the base delta at fixups
};

struct Fault {
    FaultKind Kind;
    std::string Message;
};

// Every XIP fault of the image file's bytes; empty when the image is fit.
std::vector<Fault> CheckImage(const std::vector<uint8_t>& bytes);

// Faults of `copy` as a rebase of `original`: same length, equal everywhere except at the
// original's HIGHLOW fixups (each moved by exactly the base delta) and the ImageBase field.
std::vector<Fault> CheckCopy(const Image& original, const Image& copy);

} // namespace pe
