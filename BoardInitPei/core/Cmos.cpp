/*
 * Reaches CMOS bytes by writing an index port and then accessing the matching data port, and
 * builds a range checksum from those single-byte reads.
 */
#include "core/Cmos.h"

#include "core/HwAccess.h"

uint8_t CmosReadByteThrough(uint16_t indexPort, uint16_t dataPort, uint8_t index) {
    IoWrite8(indexPort, index);
    return IoRead8(dataPort);
}

uint8_t CmosReadByte(uint8_t index) {
    return CmosReadByteThrough(CMOS_INDEX_PORT, CMOS_DATA_PORT, index);
}

void CmosWriteByte(uint8_t index, uint8_t value) {
    IoWrite8(CMOS_INDEX_PORT, index);
    IoWrite8(CMOS_DATA_PORT, value);
}

uint16_t CmosByteSum(uint8_t first, uint8_t end) {
    uint16_t sum = 0;
    for (uint32_t index = first; index < end; ++index) {
        sum = static_cast<uint16_t>(sum + CmosReadByte(static_cast<uint8_t>(index)));
    }
    return sum;
}

void UpdateCmosChecksum(uint8_t first, uint8_t end) {
    const uint16_t sum = CmosByteSum(first, end);
    // With end = 0x3E and a sum of 0x1234, 0x12 goes to 0x3E and 0x34 to 0x3F.
    CmosWriteByte(end, static_cast<uint8_t>(sum >> 8));
    CmosWriteByte(static_cast<uint8_t>(end + 1), static_cast<uint8_t>(sum));
}
