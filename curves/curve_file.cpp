#include "curves/curve_file.h"

#include <cstring>
#include <new>
#include <vector>

#include "os/data_file.h"
#include "screen/conventions.h"
#include "text/catalog.h"

namespace {

void tell(int message) { show_error(text::program_text(message)); }

// A group with the curve layout: item 0 a text, item 1 the table, both with their values.
bool has_curve_layout(const GroupRecord& group) {
    return group.items && group.item_count >= 2 && group.items[0].value && group.items[1].value &&
           group.items[0].count > 0;
}

}  // namespace

CurveLoad load_curve_bytes(Curves& curves, const unsigned char* bytes, size_t size, GroupRecord& group) {
    if (size < CURVE_HEADER_SIZE) {
        tell(MESSAGE_CURVE_HEADER_SHORT);
        return CurveLoad::failed_with_message;
    }
    if (std::memcmp(bytes, CURVE_MAGIC, sizeof CURVE_MAGIC) != 0) {
        tell(MESSAGE_CURVE_FILE_INVALID);
        return CurveLoad::failed_with_message;
    }
    curves.header = parse_curve_header(bytes);
    // A file without a curve: the group is written with the values it holds.
    if (curves.header.has_data == 0) return CurveLoad::loaded;
    if (!has_curve_layout(group)) return CurveLoad::failed;

    const ItemDescriptor& text_item = group.items[0];
    const ItemDescriptor& table_item = group.items[1];
    size_t f = table_item.wire_size;

    // Everything is read and computed before the group changes, so a file that fails half-way
    // leaves the group as it was.
    if (!curves.curve_source.empty() && curves.curve_source[0] == '2') {
        // The finished table, as the file holds it: samples of two little-endian words.
        size_t wanted = std::min(f, CURVE_TABLE_SIZE);
        size_t at = curves.header.table_offset;
        if (at > size || size - at < wanted) {
            tell(MESSAGE_CURVE_TABLE_UNREADABLE);
            return CurveLoad::failed;
        }
        curves.curve_samples = {};
        for (size_t k = 0; k < wanted / CURVE_SAMPLE_SIZE; ++k) {
            const unsigned char* p = bytes + at + k * CURVE_SAMPLE_SIZE;
            curves.curve_samples[k] = {uint16_t(p[0] | p[1] << 8), uint16_t(p[2] | p[3] << 8)};
        }
    } else {
        // The points area holds room for every point a curve may have.
        size_t at = curves.header.points_offset;
        if (at > size || size - at < CURVE_POINTS_AREA) {
            tell(MESSAGE_CURVE_FILE_INVALID);
            return CurveLoad::failed;
        }
        for (size_t i = 0; i < MAX_CURVE_POINTS; ++i)
            curves.curve_points[i] = parse_curve_point(bytes + at + i * CURVE_POINT_SIZE);
        if (!compute_curve_table(curves, 60)) {
            tell(MESSAGE_CURVE_POINT_COUNT);
            return CurveLoad::failed;
        }
    }

    std::vector<uint8_t> work;
    try {
        work.resize(f);
    } catch (const std::bad_alloc&) {
        tell(MESSAGE_CURVE_TABLE_UNREADABLE);
        return CurveLoad::failed;
    }
    encode_curve_table(curves.curve_samples, work);

    // The identification text, cut to the value's room with its terminator.
    std::string id = curve_identification(curves.header);
    size_t room = text_item.count;
    auto* text_value = static_cast<char*>(text_item.value);
    std::memset(text_value, 0, room);
    std::memcpy(text_value, id.data(), std::min(id.size(), room - 1));
    if (f > 0) std::memcpy(table_item.value, work.data(), f);
    return CurveLoad::loaded;
}

CurveLoad load_curve_file(Curves& curves, std::string_view dos_path, GroupRecord& group) {
    os::FileBytes file = os::read_data_file(dos_path, CURVE_FILE_MAX);
    if (!file.ok()) {
        // No memory for the file's bytes is told as a work area would be.
        if (file.fault != os::FileFault::no_memory) return CurveLoad::failed;
        tell(MESSAGE_CURVE_TABLE_UNREADABLE);
        return CurveLoad::failed;
    }
    return load_curve_bytes(curves, file.bytes.data(), file.bytes.size(), group);
}
