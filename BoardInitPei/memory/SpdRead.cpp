/*
 * Fills an SPD image in memory with the ranges a given mode needs, one SMBus byte read at a time.
 * ReadSpd fetches the DRAM type first, because that byte picks the range table, then walks the
 * rows whose mask holds the mode's bit. Bytes land in the buffer at their own SPD offsets, which
 * lets CheckProfileHeader look up the type and revision there and end a mode-0 read early. One
 * page state, local to a ReadSpd call, runs through all its ranges, so a page is selected again
 * only when it changes.
 */
#include "memory/SpdRead.h"

#include "core/MemoryString.h"
#include "memory/MemoryInitServices.h"
#include "memory/SmbusServices.h"

namespace {

// SPD_PAGE_UNKNOWN equals neither 0 nor 1, so the first byte of a ReadSpd call always sends a
// selection.
void SelectPage(uint32_t page, uint8_t* pageState) {
    if (page == *pageState) {
        return;
    }
    *pageState = static_cast<uint8_t>(page);
    // Every EE1004 acknowledges the page selection; a bus with none does not, and then there is
    // no page to select: the outcome is of no use.
    (void)SmbusWriteByte(page == 0 ? SPD_PAGE_SELECT_0 : SPD_PAGE_SELECT_1, 0, nullptr);
}

// The command is the offset within the page: byte 300 is read as command 44 once page 1 is
// selected.
uint8_t ReadSpdByte(uint8_t address, uint32_t offset, StatusCode* status) {
    return static_cast<uint8_t>(
        SmbusReadByte(SMBUS_ADDRESS_COMMAND.Value(offset & 0xFF) | address, status));
}

// The table for the DRAM type in buffer[2], and its size in bytes.
void ChooseTable(uint8_t dramType, const SpdRangeEntry* table1, uint32_t size1,
                 const SpdRangeEntry* table2, uint32_t size2, const SpdRangeEntry* table3,
                 uint32_t size3, const SpdRangeEntry** table, uint32_t* size) {
    // A type other than these two, including the 0 left by a failed read, uses table 1.
    if (dramType == SPD_TYPE_DDR4) {
        *table = table2;
        *size = size2;
    } else if (dramType == SPD_TYPE_LPDDR3) {
        *table = table3;
        *size = size3;
    } else {
        *table = table1;
        *size = size1;
    }
}

} // namespace

StatusCode ReadSpdRange(uint8_t address, uint8_t* destination, uint32_t offset, uint32_t length,
                        uint8_t* pageState) {
    // The range must end before byte 511. Written as a subtraction, so that a length that wraps
    // the sum past 32 bits (a row whose End lies before its Start) is refused too.
    if (destination == nullptr || offset >= SPD_IMAGE_BYTES || length >= SPD_IMAGE_BYTES - offset) {
        return STATUS_DEVICE_ERROR;
    }
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t spdOffset = offset + i;
        SelectPage(spdOffset >> SPD_PAGE_SHIFT, pageState);
        StatusCode status = STATUS_SUCCESS;
        destination[i] = ReadSpdByte(address, spdOffset, &status);
        // The second read also overwrites the status, so it alone decides whether this byte counts
        // as read.
        if (spdOffset == SPD_BYTE_READ_TWICE) {
            destination[i] = ReadSpdByte(address, spdOffset, &status);
        }
        if (status != STATUS_SUCCESS) {
            destination[i] = 0;
            break;
        }
    }
    return STATUS_SUCCESS;
}

uint32_t CheckProfileHeader(uint8_t* buffer, uint32_t start) {
    switch (buffer[SPD_DRAM_TYPE]) {
    case SPD_TYPE_DDR3:
        if (start != DDR3_PROFILE_HEADER) {
            return 1;
        }
        if ((buffer[DDR3_PROFILE_REVISION] & DDR3_PROFILE_REVISION_MASK) ==
            DDR3_PROFILE_REVISION_1X) {
            return 1;
        }
        MemZero(buffer + DDR3_PROFILE_HEADER, 4);
        return 0;
    case SPD_TYPE_DDR4:
        if (start != DDR4_PROFILE_HEADER) {
            return 1;
        }
        if (buffer[DDR4_PROFILE_REVISION] == DDR4_PROFILE_REVISION_20) {
            return 1;
        }
        MemZero(buffer + DDR4_PROFILE_HEADER, 4);
        return 0;
    case SPD_TYPE_LPDDR3:
    case SPD_TYPE_BUILTIN:
        return 1;
    // For the remaining types, 0 included, a mode-0 read ends after its first selected row.
    default:
        return 0;
    }
}

uint32_t ReadSpd(uint32_t mode, uint32_t address, uint8_t* buffer, const SpdRangeEntry* table1,
                 uint32_t size1, const SpdRangeEntry* table2, uint32_t size2,
                 const SpdRangeEntry* table3, uint32_t size3) {
    const auto deviceAddress = static_cast<uint8_t>(address);
    uint8_t pageState = SPD_PAGE_UNKNOWN;
    // A null buffer is passed on as null, so ReadSpdRange refuses it before the type byte is used
    // below.
    if (ReadSpdRange(deviceAddress, buffer == nullptr ? nullptr : buffer + SPD_DRAM_TYPE,
                     SPD_DRAM_TYPE, 1, &pageState) != STATUS_SUCCESS) {
        return 0;
    }
    const SpdRangeEntry* table = nullptr;
    uint32_t size = 0;
    ChooseTable(buffer[SPD_DRAM_TYPE], table1, size1, table2, size2, table3, size3, &table, &size);
    // The mask keeps the shift count below 32, as a larger one would be undefined; mode 2 gives
    // 0x4.
    const uint32_t modeBit = 1u << (mode & 31);
    for (uint32_t row = 0; row < size / sizeof(SpdRangeEntry); ++row) {
        const SpdRangeEntry entry = table[row];
        if ((entry.ModeMask & modeBit) == 0) {
            continue;
        }
        // End is inclusive: a row from 0 to 127 is 128 bytes long.
        const uint32_t length = static_cast<uint32_t>(entry.End) - entry.Start + 1;
        if (ReadSpdRange(deviceAddress, buffer + entry.Start, entry.Start, length, &pageState) !=
            STATUS_SUCCESS) {
            return 0;
        }
        if (mode == 0 && CheckProfileHeader(buffer, entry.Start) == 0) {
            return 1;
        }
    }
    return 1;
}
