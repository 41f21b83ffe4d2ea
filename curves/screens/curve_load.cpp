#include "curves/screens/curve_load.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "curves/curve_limits.h"
#include "message_names.h"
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
    switch (read_curve_header(curves, bytes, size)) {
    case CurveRead::short_header: tell(msg::FILE_INCOMPLETE); return CurveLoad::failed_with_message;
    case CurveRead::wrong_magic: tell(msg::INVALID_FILE); return CurveLoad::failed_with_message;
    // A file without a curve: the group is written with the values it holds.
    case CurveRead::no_data: return CurveLoad::loaded;
    default: break;
    }
    if (!has_curve_layout(group)) return CurveLoad::failed;

    const ItemDescriptor& text_item = group.items[0];
    const ItemDescriptor& table_item = group.items[1];
    size_t f = table_item.wire_size;

    // Everything is read and computed before the group changes, so a file that fails half-way
    // leaves the group as it was.
    switch (read_curve_samples(curves, bytes, size, f)) {
    case CurveRead::table_unreadable: tell(msg::CURVE_TABLE_UNREADABLE); return CurveLoad::failed;
    case CurveRead::points_unreadable: tell(msg::INVALID_FILE); return CurveLoad::failed;
    case CurveRead::point_count: tell(msg::CURVE_POINT_COUNT); return CurveLoad::failed;
    default: break;
    }
    // A computed sample whose word would keep only its low 16 bits would reach the relay as
    // another curve (a finished table holds its words as they are).
    bool computed = curves.curve_source.empty() || curves.curve_source[0] != '2';
    if (computed) {
        CurveOverflow overflow = find_curve_overflow(curves, 60);
        if (!overflow.fits()) {
            char reason[96];
            if (overflow.by_rate)
                std::snprintf(reason, sizeof reason, "%s %zu: M %.2f, t %.4f s < %.4f s",
                              text::program_text(msg::CURVE_SAMPLE), overflow.first, overflow.multiple, overflow.time,
                              shortest_curve_time(60));
            else
                std::snprintf(reason, sizeof reason, "%s %zu: M %.3f > %.3f", text::program_text(msg::CURVE_SAMPLE),
                              overflow.first, overflow.multiple, largest_curve_multiple());
            show_error(text::program_text(msg::CURVE_OVERFLOW), reason);
            return CurveLoad::failed_with_message;
        }
    }
    // A text cut to the item would name another curve.
    std::string id = curve_identification(curves.header);
    size_t room = text_item.count;
    if (id.size() + 1 > room) {
        std::string reason = id.substr(0, 40);
        show_error(text::program_text(msg::CURVE_TEXT_LONG), reason.c_str());
        return CurveLoad::failed_with_message;
    }

    std::vector<uint8_t> work;
    try {
        work.resize(f);
    } catch (const std::bad_alloc&) {
        tell(msg::CURVE_TABLE_UNREADABLE);
        return CurveLoad::failed;
    }
    encode_curve_table(curves.curve_samples, work);

    auto* text_value = static_cast<char*>(text_item.value);
    std::memset(text_value, 0, room);
    std::memcpy(text_value, id.data(), id.size());
    if (f > 0) std::memcpy(table_item.value, work.data(), f);
    return CurveLoad::loaded;
}

CurveLoad load_curve_file(Curves& curves, std::string_view dos_path, GroupRecord& group) {
    os::FileBytes file = os::read_data_file(dos_path, CURVE_FILE_MAX);
    if (!file.ok()) {
        // No memory for the file's bytes is told as a work area would be.
        if (file.fault != os::FileFault::no_memory) return CurveLoad::failed;
        tell(msg::CURVE_TABLE_UNREADABLE);
        return CurveLoad::failed;
    }
    return load_curve_bytes(curves, file.bytes.data(), file.bytes.size(), group);
}
