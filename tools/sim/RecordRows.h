// A published record as rows for people, one per value the layout names (an array of plain bytes
// is one row): the row's name ("RootPort[3].Options"), where its bytes lie, the value and the bit
// fields. The text report prints the rows as labelled lines, the page as a table beside the bytes.
#pragma once

#include "Records.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim {

struct RecordRow {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;      // bytes the row covers
    std::string value;      // "0x0200B825", a GUID, the bytes of a byte array, "missing", or ""
    bool showBytes = false; // a value of several bytes, or one too wide to be a number ("")
    std::string bits;       // "Enabled=0x1 Mode=0x2"; "" for a word without bit fields
};

// Fields of the same blocks are shown block by block: "RootPort[0].Options",
// "RootPort[0].Lanes", "RootPort[1].Options", ...
std::vector<RecordRow> RecordRows(std::span<const uint8_t> bytes,
                                  std::span<const RecordField> fields);

// The bytes of the row that `bytes` holds, as "25 b8 00 02".
std::string RowBytes(std::span<const uint8_t> bytes, const RecordRow& row);

} // namespace sim
