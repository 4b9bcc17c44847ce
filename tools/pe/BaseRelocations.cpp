/*
 * Walks the base-relocation blocks of an IA-32 image and uses the resulting RVAs to relink the
 * image for a new base. The walk tests each fixup against the sections before listing it, so the
 * rebase can turn the RVAs back into file offsets without testing them again. The patches go into
 * a copy of the bytes.
 */
#include "BaseRelocations.h"

namespace pe {

std::vector<uint32_t> HighLowFixups(const Image& image) {
    const DataDirectory directory = image.DirectoryEntry(Directory::BaseRelocation);
    if (directory.Size == 0) {
        return {};
    }
    const auto table = image.FileOffsetOf(directory.Rva, directory.Size);
    if (!table) {
        throw FormatError("base-relocation directory at RVA " + Hex(directory.Rva) +
                          " does not lie in a section's raw data");
    }
    std::vector<uint32_t> fixups;
    size_t block = *table;
    const size_t end = *table + directory.Size;
    while (block < end) {
        if (end - block < 8) {
            throw FormatError("base-relocation block header truncated at file offset " +
                              Hex(block));
        }
        const uint32_t page = Load32(image.Bytes, block);
        const uint32_t blockSize = Load32(image.Bytes, block + 4);
        // A size of zero would keep the loop on the same block for ever. A valid block of 12 bytes
        // holds two 2-byte entries after its header.
        if (blockSize < 8 || blockSize % 2 != 0 || blockSize > end - block) {
            throw FormatError("base-relocation block for page " + Hex(page) + " has a bad size " +
                              Hex(blockSize));
        }
        for (size_t entry = block + 8; entry < block + blockSize; entry += 2) {
            const uint16_t value = Load16(image.Bytes, entry);
            // The top four bits are the type, the low twelve the offset in the page: 0x3010 in
            // page 0x1000 is type 3 at RVA 0x1010.
            const uint16_t type = value >> 12;
            const uint32_t rva = page + (value & 0x0FFFu);
            if (type == REL_BASED_ABSOLUTE) {
                continue;
            }
            if (type != REL_BASED_HIGHLOW) {
                throw FormatError("relocation of type " + std::to_string(type) + " at RVA " +
                                  Hex(rva) + ": an IA-32 image holds only HIGHLOW fixups");
            }
            if (!image.FileOffsetOf(rva, 4)) {
                throw FormatError("HIGHLOW fixup at RVA " + Hex(rva) +
                                  " does not lie in a section's raw data");
            }
            fixups.push_back(rva);
        }
        block += blockSize;
    }
    return fixups;
}

std::vector<uint8_t> Rebase(const Image& image, uint32_t newBase) {
    // Unsigned wrap-around also covers a move downwards: from 0xFFD00000 to 0xFFC00000 the delta
    // is 0xFFF00000, and a stored 0xFFD01234 becomes 0xFFC01234.
    const uint32_t delta = newBase - image.ImageBase;
    std::vector<uint8_t> bytes = image.Bytes;
    for (const uint32_t rva : HighLowFixups(image)) {
        const size_t offset = *image.FileOffsetOf(rva, 4);
        Store32(bytes, offset, Load32(bytes, offset) + delta);
    }
    Store32(bytes, image.Offsets.ImageBase, newBase);
    return bytes;
}

} // namespace pe
