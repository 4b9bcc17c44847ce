/*
 * Writes a PE32 image into a zero-filled buffer: headers, then a section table taken from
 * SECTIONS, then the section contents and one relocation block. Because each section's RVA equals
 * its file offset, the RVA constants index the buffer directly. The base argument reaches only the
 * ImageBase field and four stored addresses, so images built at two bases differ in those dwords
 * alone.
 */
#include "pe/SyntheticImage.h"

#include "PeImage.h"

#include <cstring>

namespace synthetic {
namespace {

constexpr size_t PE_HEADER = 0x40;
constexpr size_t FILE_HEADER = PE_HEADER + 4;
constexpr size_t OPTIONAL_HEADER = FILE_HEADER + 20;
constexpr uint16_t OPTIONAL_SIZE = 224;
// Comes to 0x138. Three 40-byte rows end at 0x1B0, and a fourth would end at 0x1D8, still below
// .text at 0x200.
constexpr size_t SECTION_TABLE = OPTIONAL_HEADER + OPTIONAL_SIZE;

struct SectionRow {
    const char* Name;
    uint32_t Rva;
    uint32_t VirtualSize;
    uint32_t RawSize;
    uint32_t Characteristics;
};

// Raw sizes are multiples of the 32-byte alignment and cover the virtual sizes, so no section has
// a zero-filled tail. The last one ends at 0x280 + 0x20 = SIZE_OF_IMAGE.
constexpr SectionRow SECTIONS[] = {
    {".text", TEXT_RVA, 0x15, 0x40, 0x60000020},
    {".rdata", RDATA_RVA, 0x14, 0x40, 0x40000040},
    {".reloc", RELOC_RVA, 0x10, 0x20, 0x42000040},
};

} // namespace

std::vector<uint8_t> BuildImage(uint32_t base) {
    std::vector<uint8_t> b(SIZE_OF_IMAGE, 0);
    b[0] = 'M';
    b[1] = 'Z';
    pe::Store32(b, 0x3C, PE_HEADER);
    pe::Store32(b, PE_HEADER, 0x00004550);

    pe::Store16(b, FILE_HEADER, 0x14C);
    pe::Store16(b, FILE_HEADER + 2, 3);
    pe::Store16(b, FILE_HEADER + 16, OPTIONAL_SIZE);
    pe::Store16(b, FILE_HEADER + 18, 0x0102); // executable, 32-bit machine

    pe::Store16(b, OPTIONAL_HEADER, 0x10B);
    pe::Store32(b, OPTIONAL_HEADER + 16, TEXT_RVA); // entry point
    pe::Store32(b, OPTIONAL_HEADER + 28, base);
    pe::Store32(b, OPTIONAL_HEADER + 32, 32); // section alignment
    pe::Store32(b, OPTIONAL_HEADER + 36, 32); // file alignment
    pe::Store32(b, OPTIONAL_HEADER + 56, SIZE_OF_IMAGE);
    pe::Store32(b, OPTIONAL_HEADER + 60, TEXT_RVA); // size of headers
    pe::Store16(b, OPTIONAL_HEADER + 68, 11);
    pe::Store32(b, OPTIONAL_HEADER + 92, 16); // data directories
    pe::Store32(b, OPTIONAL_HEADER + 96 + 5 * 8, RELOC_RVA);
    pe::Store32(b, OPTIONAL_HEADER + 96 + 5 * 8 + 4, 16);

    for (size_t i = 0; i < std::size(SECTIONS); ++i) {
        const auto& s = SECTIONS[i];
        const size_t row = SECTION_TABLE + 40 * i;
        // Copied without a terminator; the zeroed buffer pads the eight-byte name field.
        std::memcpy(&b[row], s.Name, std::strlen(s.Name));
        pe::Store32(b, row + 8, s.VirtualSize);
        pe::Store32(b, row + 12, s.Rva);
        pe::Store32(b, row + 16, s.RawSize);
        pe::Store32(b, row + 20, s.Rva);
        pe::Store32(b, row + 36, s.Characteristics);
    }

    // .text: nops, then `mov eax, [table]` whose operand is the first fixup, and `ret`.
    std::memset(&b[TEXT_RVA], 0x90, 0x15);
    // The opcode sits one byte before FIXUPS[0], so its operand fills 0x210 to 0x213 and `ret`
    // lands on the last of the 0x15 bytes.
    b[0x20F] = 0xA1;
    pe::Store32(b, FIXUPS[0], base + RDATA_RVA);
    b[0x214] = 0xC3;
    // .rdata: two code addresses, and an address that no fixup names.
    pe::Store32(b, FIXUPS[1], base + TEXT_RVA);
    pe::Store32(b, FIXUPS[2], base + 0x20F);
    pe::Store32(b, UNRELOCATED_ADDRESS, base + TEXT_RVA);
    // .reloc: one block for page 0.
    pe::Store32(b, RELOC_RVA, 0);
    // Eight bytes of block header plus four two-byte entries.
    pe::Store32(b, RELOC_RVA + 4, 16);
    // The type goes in the top four bits and the page offset in the low twelve: 0x3000 | 0x210
    // gives 0x3210.
    pe::Store16(b, RELOC_RVA + 8, 0x3000 | FIXUPS[0]);
    pe::Store16(b, RELOC_RVA + 10, 0x3000 | FIXUPS[1]);
    pe::Store16(b, RELOC_RVA + 12, 0x3000 | FIXUPS[2]);
    pe::Store16(b, RELOC_RVA + 14, UNRELOCATED_ADDRESS); // ABSOLUTE: padding
    return b;
}

} // namespace synthetic
