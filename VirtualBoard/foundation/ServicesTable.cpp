/*
 * Builds a chain the module can follow from the IDT base: the four bytes below it hold a cell's
 * address, and that cell holds the table's address.
 */
#include "foundation/ServicesTable.h"

#include "foundation/Crc32.h"

namespace vboard {

ServicesTableAddresses
BuildServicesTable(GuestArena& arena, std::span<const uint32_t, PEI_SERVICES_SLOT_COUNT> entries) {
    Guest& guest = arena.guest();
    ServicesTableAddresses addresses;
    addresses.table = arena.Allocate(sizeof(PeiServicesTable));
    guest.Write(addresses.table, TableHeader{PEI_SERVICES_SIGNATURE, PEI_SERVICES_REVISION,
                                             sizeof(PeiServicesTable), 0, 0});
    for (uint32_t slot = 0; slot < PEI_SERVICES_SLOT_COUNT; ++slot) {
        guest.Write(addresses.table + sizeof(TableHeader) + slot * 4, entries[slot]);
    }
    // The CRC covers the whole table with its own field still zero, so it comes after the slots
    // are filled.
    const uint32_t crc = Crc32(guest.Bytes(addresses.table, sizeof(PeiServicesTable)));
    guest.Write(addresses.table + offsetof(TableHeader, Crc32), crc);

    // [services pointer cell][its address][IDT...]: the IDT stays 8-byte aligned.
    const uint32_t block = arena.Allocate(8 + IDT_SIZE);
    // With block at 0x1000, the pointer cell is 0x1000, its address is stored at 0x1004 and the
    // IDT starts at 0x1008.
    addresses.pointer = block;
    addresses.idtBase = block + 8;
    addresses.idtLimit = IDT_SIZE - 1;
    guest.Write(addresses.pointer, addresses.table);
    guest.Write(addresses.idtBase - 4, addresses.pointer);
    return addresses;
}

} // namespace vboard
