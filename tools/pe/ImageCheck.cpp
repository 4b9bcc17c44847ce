/*
 * Judges whether an image can run directly from flash, and whether one image is another moved to a
 * different base. The first check parses the raw bytes and passes the image through header,
 * section, directory and relocation tests, which append to one fault list, so a single run shows
 * as much as possible. The second check takes two parsed images and uses the fixups of the first
 * to decide which bytes may differ. Problems in the images are returned as faults; a FormatError
 * from parsing or from the relocation walk is caught and turned into one.
 */
#include "ImageCheck.h"

#include "BaseRelocations.h"

#include <array>
#include <string_view>

namespace pe {
namespace {

// A broken copy can differ at thousands of places; the first few say what went wrong.
constexpr size_t MISMATCHES_REPORTED = 8;

// Why a section of this name has no place in the XIP image, or empty when it has one.
std::string SectionNameFault(const std::string& name) {
    // Names must match exactly, so a suffixed name such as ".text$mn" is refused by the last
    // return. The tests in between only pick a more helpful message.
    constexpr std::array<std::string_view, 3> allowed{".text", ".rdata", ".reloc"};
    for (const auto permitted : allowed) {
        if (name == permitted) {
            return {};
        }
    }
    if (name == ".data" || name == ".bss") {
        return name + ": writable global data; the module runs from flash and may have none";
    }
    // Prefixes are compared because toolchains add suffixes that order these sections, as in
    // ".CRT$XCU".
    if (name.starts_with(".CRT") || name.starts_with(".ctors") || name.starts_with(".dtors")) {
        return name + ": static constructors or destructors; nothing runs them in PEI";
    }
    if (name.starts_with(".tls")) {
        return name + ": thread-local storage; PEI has no loader to set it up";
    }
    return name + ": section not allowed in the XIP image (only .text, .rdata, .reloc)";
}

void CheckHeaders(const Image& image, std::vector<Fault>& faults) {
    if (image.Machine != MACHINE_I386) {
        faults.push_back({FaultKind::Machine, "machine " + Hex(image.Machine) + " is not IA-32 (" +
                                                  Hex(MACHINE_I386) + ")"});
    }
    if (image.Subsystem != SUBSYSTEM_EFI_BOOT_SERVICE_DRIVER) {
        faults.push_back({FaultKind::Subsystem, "subsystem " + std::to_string(image.Subsystem) +
                                                    " is not EFI boot-service driver (11)"});
    }
    if (image.ImageBase % XIP_BASE_ALIGNMENT != 0) {
        faults.push_back({FaultKind::BaseAlignment,
                          "image base " + Hex(image.ImageBase) + " is not 32-byte aligned"});
    }
    // The sum is taken in 64 bits, since in 32 it would wrap and look small. Ending exactly at 4
    // GiB is allowed: base 0xFFFFF000 with size 0x1000 passes, with size 0x1020 it does not.
    if (uint64_t{image.ImageBase} + image.SizeOfImage > uint64_t{1} << 32) {
        faults.push_back(
            {FaultKind::BeyondFourGiB, "image base " + Hex(image.ImageBase) + " + size of image " +
                                           Hex(image.SizeOfImage) + " ends past 4 GiB"});
    }
}

// The tests are independent, so one section can give several faults: a writable .data section is
// reported for its name and again for its flag.
void CheckSections(const Image& image, std::vector<Fault>& faults) {
    for (const auto& section : image.Sections) {
        if (auto why = SectionNameFault(section.Name); !why.empty()) {
            faults.push_back({FaultKind::SectionName, std::move(why)});
        }
        if ((section.Characteristics & SCN_MEM_WRITE) != 0) {
            faults.push_back({FaultKind::WritableSection,
                              section.Name + ": writable section; flash cannot be written"});
        }
        if ((section.Characteristics & SCN_CNT_UNINITIALIZED_DATA) != 0) {
            faults.push_back({FaultKind::UninitialisedData,
                              section.Name + ": holds uninitialised data; flash has no zero fill"});
        }
        // A loader would fill the difference with zeros. With virtual size 0x240 and raw size
        // 0x200, the last 0x40 bytes would instead be whatever follows in flash.
        if (section.VirtualSize > section.RawSize) {
            faults.push_back({FaultKind::UninitialisedData,
                              section.Name + ": virtual size " + Hex(section.VirtualSize) +
                                  " exceeds raw size " + Hex(section.RawSize) +
                                  "; the tail would not be zero in flash"});
        }
        // Code running in place finds its data at image base plus RVA, while flash holds the file
        // as it is, so the two offsets have to agree.
        if (section.VirtualAddress != section.RawOffset) {
            faults.push_back({FaultKind::RvaNotFileOffset,
                              section.Name + ": RVA " + Hex(section.VirtualAddress) +
                                  " differs from file offset " + Hex(section.RawOffset) +
                                  "; the file must be its own memory image"});
        }
    }
}

void CheckDirectories(const Image& image, std::vector<Fault>& faults) {
    constexpr std::array<std::pair<Directory, std::string_view>, 3> imports{{
        {Directory::Import, "import directory"},
        {Directory::ImportAddressTable, "import address table"},
        {Directory::DelayImport, "delay-import directory"},
    }};
    for (const auto& [which, name] : imports) {
        // Either field being non-zero counts as present. A directory missing from the header reads
        // as two zeros and so passes.
        if (const auto entry = image.DirectoryEntry(which); entry.Rva != 0 || entry.Size != 0) {
            faults.push_back({FaultKind::Imports, std::string(name) + " is not empty (RVA " +
                                                      Hex(entry.Rva) + ", size " + Hex(entry.Size) +
                                                      "); nothing resolves imports in PEI"});
        }
    }
    if (const auto tls = image.DirectoryEntry(Directory::Tls); tls.Rva != 0 || tls.Size != 0) {
        faults.push_back({FaultKind::Tls, "TLS directory present (RVA " + Hex(tls.Rva) + ")"});
    }
}

// The section, the directory and the header flag are tested separately, because each can be wrong
// while the others look right. An image without relocations may therefore give up to three faults.
void CheckRelocations(const Image& image, std::vector<Fault>& faults) {
    if (image.FindSection(".reloc") == nullptr) {
        faults.push_back({FaultKind::MissingRelocations,
                          "no .reloc section; the image cannot be moved to its XIP bases"});
    }
    if (image.DirectoryEntry(Directory::BaseRelocation).Size == 0) {
        faults.push_back({FaultKind::MissingRelocations, "base-relocation directory is empty"});
    }
    if ((image.FileCharacteristics & FILE_RELOCS_STRIPPED) != 0) {
        faults.push_back({FaultKind::MissingRelocations, "file header says relocations stripped"});
    }
    try {
        // Called only for its exceptions; the list is dropped. An empty directory yields an empty
        // list, so it is not reported a second time as a bad table.
        HighLowFixups(image);
    } catch (const FormatError& error) {
        faults.push_back({FaultKind::BadRelocations, error.what()});
    }
}

// Moves the reported strings out of the list, so the caller must not read it afterwards. Eleven
// mismatches become eight faults and a ninth saying "3 more".
void ReportMismatches(std::vector<std::string>& found, const std::string& what,
                      std::vector<Fault>& faults) {
    for (size_t i = 0; i < found.size() && i < MISMATCHES_REPORTED; ++i) {
        faults.push_back({FaultKind::CopyMismatch, std::move(found[i])});
    }
    if (found.size() > MISMATCHES_REPORTED) {
        faults.push_back({FaultKind::CopyMismatch,
                          std::to_string(found.size() - MISMATCHES_REPORTED) + " more " + what});
    }
}

} // namespace

std::vector<Fault> CheckImage(const std::vector<uint8_t>& bytes) {
    Image image;
    try {
        image = ParseImage(bytes);
    } catch (const FormatError& error) {
        // Nothing else can be tested without a parsed image, so this fault stands alone in the
        // result. Callers can rely on that to tell whether the bytes parse.
        return {{FaultKind::Format, error.what()}};
    }
    std::vector<Fault> faults;
    CheckHeaders(image, faults);
    CheckSections(image, faults);
    CheckDirectories(image, faults);
    CheckRelocations(image, faults);
    return faults;
}

std::vector<Fault> CheckCopy(const Image& original, const Image& copy) {
    // Equal lengths are what allow the code below to use offsets found in the original as indexes
    // into the copy.
    if (original.Bytes.size() != copy.Bytes.size()) {
        return {{FaultKind::CopyMismatch,
                 "copies differ in length: " + std::to_string(original.Bytes.size()) + " and " +
                     std::to_string(copy.Bytes.size()) + " bytes"}};
    }
    std::vector<uint32_t> fixups;
    try {
        fixups = HighLowFixups(original);
    } catch (const FormatError& error) {
        return {{FaultKind::BadRelocations, error.what()}};
    }

    const uint32_t delta = copy.ImageBase - original.ImageBase;
    // One flag for each file byte, set where a difference is expected: the four bytes of ImageBase
    // here, then the four of each fixup. The final loop compares the unflagged rest.
    std::vector<bool> relocated(original.Bytes.size(), false);
    for (size_t i = 0; i < 4; ++i) {
        relocated[original.Offsets.ImageBase + i] = true;
    }
    std::vector<std::string> wrongFixups;
    for (const uint32_t rva : fixups) {
        const size_t offset = *original.FileOffsetOf(rva, 4);
        for (size_t i = 0; i < 4; ++i) {
            relocated[offset + i] = true;
        }
        // The addition wraps modulo 2^32, as in Rebase. With a delta of 0x1000, a fixup holding
        // 0xFFD01234 must hold 0xFFD02234 in the copy; an unchanged value is a fault too.
        const uint32_t expected = Load32(original.Bytes, offset) + delta;
        if (const uint32_t actual = Load32(copy.Bytes, offset); actual != expected) {
            wrongFixups.push_back("fixup at RVA " + Hex(rva) + " holds " + Hex(actual) +
                                  " in the copy, not " + Hex(expected) +
                                  " (moved by the base delta " + Hex(delta) + ")");
        }
    }
    std::vector<std::string> strayBytes;
    for (size_t offset = 0; offset < original.Bytes.size(); ++offset) {
        if (!relocated[offset] && original.Bytes[offset] != copy.Bytes[offset]) {
            strayBytes.push_back("copies differ at file offset " + Hex(offset) +
                                 ", outside every relocation site and the ImageBase field");
        }
    }
    std::vector<Fault> faults;
    ReportMismatches(wrongFixups, "fixups not moved by the base delta", faults);
    ReportMismatches(strayBytes, "differing bytes outside relocation sites", faults);
    return faults;
}

} // namespace pe
