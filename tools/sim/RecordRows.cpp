/*
 * Turns a record's raw bytes and its field table into display rows. RecordRows walks the fields in
 * order and hands AddRows either a single field or a run of neighbours with the same block prefix;
 * ElementRow then decodes one element into one row, through GuidText or through FieldValue and
 * Hex. Where the bytes run short, a row is marked "missing" and the walk goes on. RowBytes goes
 * from a finished row back to its bytes, so it needs the same span the rows were made from.
 */
#include "RecordRows.h"

#include "TextForms.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace sim {

namespace {

RecordRow ElementRow(std::string name, std::span<const uint8_t> bytes, const RecordField& field,
                     uint32_t index) {
    RecordRow row;
    row.name = std::move(name);
    row.offset = field.ElementOffset(index);
    row.size = field.width;
    // Checked before either way of decoding, because the GUID branch copies from the span without
    // a check of its own. A missing row still keeps its offset and size.
    if (row.offset + field.width > bytes.size()) {
        row.value = "missing";
        return row;
    }
    if (field.width == RECORD_GUID_WIDTH) {
        Guid guid;
        std::memcpy(&guid, bytes.data() + row.offset, sizeof(guid));
        row.value = GuidText(guid);
        return row;
    }
    const auto value = FieldValue(bytes, field, index);
    // With the range checked above, a width over eight bytes ends up here: the row has no number
    // and shows its bytes instead.
    if (!value) {
        row.showBytes = true;
        return row;
    }
    row.value = Hex(*value, static_cast<int>(field.width * 2));
    row.showBytes = field.width > 1;
    std::string_view separator;
    for (const RecordBits& bits : field.bits) {
        row.bits +=
            std::string(separator) + std::string(bits.name) + "=" + Hex(bits.field.Get(*value), 1);
        separator = " ";
    }
    return row;
}

// "RootPort[].Options" names element 3 "RootPort[3].Options"; a plain array "SerialIoMode[3]".
std::string ElementName(const RecordField& field, uint32_t index) {
    std::string name(field.name);
    const std::string position = "[" + std::to_string(index) + "]";
    const size_t blocks = name.find("[]");
    return blocks == std::string::npos ? name + position : name.replace(blocks, 2, position);
}

// "RootPort[].Options" belongs to the blocks "RootPort"; a field of no blocks has no prefix.
std::string_view BlocksOf(const RecordField& field) {
    const size_t blocks = field.name.find("[].");
    return blocks == std::string_view::npos ? std::string_view{} : field.name.substr(0, blocks);
}

// One field, or a run of fields of the same blocks shown block by block.
void AddRows(std::vector<RecordRow>& rows, std::span<const uint8_t> bytes,
             std::span<const RecordField> run) {
    const RecordField& field = run.front();
    if (field.count == 1) {
        rows.push_back(ElementRow(std::string(field.name), bytes, field, 0));
        return;
    }
    // An array of plain bytes reads best as one row.
    if (field.width == 1 && field.stride == 1 && field.bits.empty()) {
        RecordRow row;
        row.name = std::string(field.name) + "[0.." + std::to_string(field.count - 1) + "]";
        row.offset = field.offset;
        row.size = field.count;
        // A cut-off array shows the part that exists: offset 10 and count 8 in a 14-byte record
        // give end 14 and four bytes, while the row still states size 8.
        const uint32_t end = std::min<uint32_t>(field.offset + field.count, bytes.size());
        row.value = field.offset < end
                        ? SpacedHexBytes(bytes.subspan(field.offset, end - field.offset))
                        : "missing";
        rows.push_back(std::move(row));
        return;
    }
    // The first field's count drives the whole run, so the members of a run must share it.
    for (uint32_t index = 0; index < field.count; ++index) {
        for (const RecordField& member : run) {
            rows.push_back(ElementRow(ElementName(member, index), bytes, member, index));
        }
    }
}

} // namespace

std::vector<RecordRow> RecordRows(std::span<const uint8_t> bytes,
                                  std::span<const RecordField> fields) {
    std::vector<RecordRow> rows;
    size_t first = 0;
    while (first < fields.size()) {
        size_t end = first + 1;
        const std::string_view blocks = BlocksOf(fields[first]);
        // A field without blocks has an empty prefix and stays alone; without that test,
        // neighbouring plain fields would compare equal and be merged.
        while (!blocks.empty() && end < fields.size() && BlocksOf(fields[end]) == blocks) {
            ++end;
        }
        AddRows(rows, bytes, fields.subspan(first, end - first));
        first = end;
    }
    return rows;
}

std::string RowBytes(std::span<const uint8_t> bytes, const RecordRow& row) {
    if (row.offset >= bytes.size()) {
        return "";
    }
    return SpacedHexBytes(
        bytes.subspan(row.offset, std::min<size_t>(row.size, bytes.size() - row.offset)));
}

} // namespace sim
