/*
 * Builds the lists of value changes shown around a write or a read of a group, and carries out a
 * write together with its read-back. write_question, read_question_lines and unkept_lines pick
 * item indexes by comparing two blocks of the group, and pass them with the matching old texts to
 * change_lines, which lines up the columns. write_then_read_back keeps copies of the blocks
 * before, as sent and as found; compare_read_back reduces the last two to the indexes that differ,
 * and read_back_lines turns those into text. Lists of indexes and texts run in parallel, so entry
 * k of one belongs to entry k of the other.
 */
#include "settings/write_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "catalogue/storage_loan.h"
#include "catalogue/value_check.h"
#include "catalogue/value_text.h"
#include "message_names.h"
#include "protocol/operations.h"
#include "text/catalog.h"

namespace {

// Width of the label column of a list line.
constexpr size_t LABEL_COLUMN = 30;

std::string trimmed(std::string s) {
    size_t a = s.find_first_not_of(' ');
    // A label of nothing but blanks ends here, so the search from the back is sure to find a
    // character. "  I1 " gives a = 2, b = 3 and a length of 2.
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// Where the values of a list start: after the longest label and a blank (at least LABEL_COLUMN),
// but never so far that the widest values would run past the list's width.
size_t label_column(const GroupRecord& group, const std::vector<size_t>& items, size_t widest_values) {
    size_t column = LABEL_COLUMN;
    for (size_t i : items) column = std::max(column, item_label_text(group.items[i]).size() + 1);
    // The test before the subtraction keeps the unsigned difference from wrapping. With values 20
    // wide the room is 40, so a longest label of 45 asks for column 46 and gets 40; list_line then
    // cuts that label to 39 characters.
    const size_t room = size_t(LINE_LIST_WIDTH) > widest_values ? size_t(LINE_LIST_WIDTH) - widest_values : 0;
    return std::max(LABEL_COLUMN, std::min(column, room));
}

std::string list_line(const ItemDescriptor& item, const std::string& values, size_t column) {
    std::string label = item_label_text(item);
    // A label exactly as long as the column is cut too, so at least one blank stands between label
    // and value.
    if (label.size() < column)
        label.resize(column, ' ');
    else
        label = label.substr(0, column - 1) + ' ';
    return label + values;
}

// The value as item_value_text gives it; with `model`, one outside its rule for that model as its
// bytes make it, never as the number a wrapped reading makes of it.
std::string shown_value_text(const GroupRecord& group, const ItemDescriptor& item, std::span<const uint8_t> block,
                             const char* model) {
    return value_text(group, item, block, {ValueLayout::list, false, model != nullptr, model}).value_or("");
}

// "label  old -> new" for each item, the old values right-aligned to the widest of them so that
// the arrows stand in one column.
std::vector<std::string> change_lines(const GroupRecord& group, const std::vector<size_t>& items,
                                      const std::vector<std::string>& old_values, std::span<const uint8_t> now,
                                      const char* model = nullptr) {
    // Needs one old value for each index in `items`. As `widest` is the maximum over these same
    // strings, the padding below cannot go negative: "5" beside "120" gets two blanks in front.
    size_t widest = 0;
    for (const std::string& o : old_values) widest = std::max(widest, o.size());
    std::vector<std::string> values;
    size_t widest_values = 0;
    for (size_t k = 0; k < items.size(); ++k) {
        const ItemDescriptor& item = group.items[items[k]];
        std::string old = std::string(widest - old_values[k].size(), ' ') + old_values[k];
        values.push_back(old + " -> " + shown_value_text(group, item, now, model));
        widest_values = std::max(widest_values, values.back().size());
    }
    // The column depends on the widest finished value, so no line can be put together until the
    // loop above has built all the values.
    const size_t column = label_column(group, items, widest_values);
    std::vector<std::string> lines;
    for (size_t k = 0; k < items.size(); ++k) lines.push_back(list_line(group.items[items[k]], values[k], column));
    return lines;
}

}  // namespace

std::string item_label_text(const ItemDescriptor& item) { return trimmed(text::device_text(item.label)); }

std::string item_value_text(const GroupRecord& group, const ItemDescriptor& item, std::span<const uint8_t> block) {
    return value_text(group, item, block, {}).value_or("");
}

bool item_written(const GroupRecord& group, size_t index) {
    // The index is checked first because the later tests read the item table and the mask with it.
    if (index >= group.item_count || group.items[index].presence == 0 || index / 8 >= MASK_BYTES) return false;
    // Mask bits count from the high end of each byte: index 10 is byte 1, bit 0x80 >> 2 = 0x20.
    return group.mask[index / 8] & (0x80 >> (index % 8));
}

WriteQuestion write_question(const GroupRecord& group, const RelayCopies& copies) {
    WriteQuestion q;
    std::span<const uint8_t> now = storage_block(group);
    std::span<const uint8_t> relay = copies.copy(group);
    std::vector<size_t> items;
    std::vector<std::string> old;
    for (size_t i = 0; i < group.item_count; ++i) {
        if (!item_written(group, i)) continue;
        const ItemDescriptor& item = group.items[i];
        // Without a relay copy there is nothing to compare with, so each item the write sends is
        // listed, with the "not read" text as its old value.
        if (!relay.empty() && !item_values_differ(group, item, relay, now)) continue;
        items.push_back(i);
        old.push_back(relay.empty() ? text::program_text(msg::NOT_READ) : item_value_text(group, item, relay));
    }
    q.lines = change_lines(group, items, old, now);
    if (q.lines.empty()) {
        q.heading = text::program_text(msg::NOTHING_TO_CHANGE);
        q.question = text::program_text(msg::WRITE_ANYWAY);
    } else {
        q.heading = text::program_text(msg::CHANGES_HEADING);
        q.question = text::program_text(msg::CONFIRM_OPERATION);
    }
    return q;
}

std::vector<std::string> read_question_lines(const GroupRecord& group, std::span<const uint8_t> relay,
                                             std::span<const uint8_t> kept, const char* model) {
    std::span<const uint8_t> now = storage_block(group);
    // The relay's copy takes precedence over `kept`. With both empty the loop below picks nothing
    // and the list is empty.
    std::span<const uint8_t> against = relay.empty() ? kept : relay;
    std::vector<size_t> items;
    std::vector<std::string> old;
    for (size_t i = 0; i < group.item_count; ++i) {
        const ItemDescriptor& item = group.items[i];
        // Goes by presence alone, not by the group's mask as write_question does, so items that a
        // write would not send are listed as well.
        if (item.presence == 0 || against.empty() || !item_values_differ(group, item, against, now)) continue;
        items.push_back(i);
        old.push_back(shown_value_text(group, item, now, model));
    }
    // What replaces them: the relay's values as last read, or unknown until the read.
    std::vector<std::string> lines = change_lines(group, items, old, relay.empty() ? now : relay, model);
    if (relay.empty())
        for (std::string& line : lines)
            line = line.substr(0, line.rfind(" -> ") + 4) + text::program_text(msg::NOT_READ);
    return lines;
}

std::vector<std::string> unkept_lines(const GroupRecord& group, std::span<const uint8_t> kept, const char* model) {
    std::span<const uint8_t> now = storage_block(group);
    std::vector<size_t> items;
    std::vector<std::string> old;
    for (size_t i = 0; i < group.item_count; ++i) {
        const ItemDescriptor& item = group.items[i];
        // An empty `kept` gives no lines, so an empty result can also mean that there was nothing
        // to compare with.
        if (item.presence == 0 || kept.empty() || !item_values_differ(group, item, kept, now)) continue;
        items.push_back(i);
        old.push_back(shown_value_text(group, item, kept, model));
    }
    return change_lines(group, items, old, now, model);
}

// Goes through the items in group order and skips those the write did not carry, so a difference
// in an unsent item is not reported. Both blocks must have the layout of the group's storage.
ReadBack compare_read_back(const GroupRecord& group, std::span<const uint8_t> sent, std::span<const uint8_t> read) {
    ReadBack check;
    for (size_t i = 0; i < group.item_count; ++i) {
        if (!item_written(group, i)) continue;
        ++check.values_sent;
        if (item_values_differ(group, group.items[i], sent, read)) check.differing.push_back(i);
    }
    return check;
}

std::vector<std::string> read_back_lines(const GroupRecord& group, const ReadBack& check,
                                         std::span<const uint8_t> before, std::span<const uint8_t> sent,
                                         std::span<const uint8_t> read) {
    std::vector<std::string> values;
    size_t widest_values = 0;
    for (size_t i : check.differing) {
        const ItemDescriptor& item = group.items[i];
        std::string old = before.empty() ? text::program_text(msg::NOT_READ) : item_value_text(group, item, before);
        values.push_back(old + " / " + item_value_text(group, item, sent) + " / " + item_value_text(group, item, read));
        widest_values = std::max(widest_values, values.back().size());
    }
    const size_t column = label_column(group, check.differing, widest_values);
    std::vector<std::string> lines;
    for (size_t k = 0; k < values.size(); ++k)
        lines.push_back(list_line(group.items[check.differing[k]], values[k], column));
    return lines;
}

std::string values_count_text(int n) {
    // Only 1 takes the singular, so 0 reads as a plural. Nothing is put between number and tail; a
    // blank has to come from the message.
    return std::to_string(n) + text::program_text(n == 1 ? msg::VALUE_TAIL : msg::VALUES_TAIL);
}

VerifiedWrite write_then_read_back(GroupRecord& group, RelayCopies& copies, const std::function<bool(bool&)>& write,
                                   const std::function<bool()>& read, WriteJournal* journal) {
    VerifiedWrite v;
    // Copied now because copies.take below hands over the new block, while the caller still needs
    // the old one for read_back_lines.
    v.before.assign(copies.copy(group).begin(), copies.copy(group).end());
    v.values_sent.assign(group.storage, group.storage + group.size);
    if (journal) journal->expect_group(v.before);
    v.written = write(v.sent);
    // Goes by `sent`, not `written`: once frames were on the line, a write reported as failed may
    // still have changed the relay, so it is read back too. If nothing went out, the copies stay
    // as they are.
    if (!v.sent) {
        if (journal) journal->read_back(false, {});
        return v;
    }
    // What the relay holds now, read into the group on loan and kept aside; the group then gets
    // back the values sent, whatever the read found or however it ended.
    {
        StorageLoan lent(group);
        v.read_back = read();
        // Must be copied while the loan lasts, since the storage holds the sent values again after
        // it. It is filled even when the read failed, so `held` counts only with `read_back` true.
        v.held.assign(group.storage, group.storage + group.size);
    }
    if (journal) journal->read_back(v.read_back, v.held);
    // `check` keeps its defaults here. An empty `differing` therefore proves a match only when
    // `read_back` is true.
    if (!v.read_back) return v;
    copies.take(group, v.held);
    v.check = compare_read_back(group, v.values_sent, v.held);
    return v;
}
