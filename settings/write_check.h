#pragma once
// A write that says what it will do and then proves it did it: the list of what will change on
// the relay (the values of the relay's copy against those to send), and after the write a read
// of the group back into a scratch copy, compared value by value with what was sent.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "protocol/journal.h"
#include "settings/relay_copies.h"

// What a write's question says it will do: the heading and the lines of the list window (what
// will change, or a heading that says nothing will), and the question under them.
struct WriteQuestion {
    std::string heading;
    std::vector<std::string> lines;
    std::string question;
};

// The columns a line of the lists of changes may take: the width of the list window that shows
// them (screen/relay_screens.h, show_line_list).
constexpr int LINE_LIST_WIDTH = 60;

// The label of an item without the blanks that pad it.
std::string item_label_text(const ItemDescriptor& item);

// The text of `item`'s value as `block` (a copy of its group's storage block) holds it, as the
// lists give it (value_text, ValueLayout::list): numbers in the group display's format without
// its leading blanks, options by their label, bits as '0' and '1'. Empty when the block does not
// hold the item.
std::string item_value_text(const GroupRecord& group, const ItemDescriptor& item, std::span<const uint8_t> block);

// Whether a write of the group sends the item: present and in the group's mask.
bool item_written(const GroupRecord& group, size_t index);

// The write's question: every value to send that differs from the relay's copy, as
// "label  old -> new" (the old value program message 733 when the relay's copy is unknown);
// when nothing differs, a heading that says so and the question whether to write anyway.
WriteQuestion write_question(const GroupRecord& group, const RelayCopies& copies);

// The read's question: every value of the group that a read would replace, as
// "label  now -> relay's" with the relay's values as `relay` (its copy) holds them, or when there
// is no copy program message 733 for each value that differs from `kept` (what was last kept).
// With `model`, a value outside its rule for that model is given as its bytes make it.
std::vector<std::string> read_question_lines(const GroupRecord& group, std::span<const uint8_t> relay,
                                             std::span<const uint8_t> kept, const char* model = nullptr);

// The values of the group changed since `kept` (what it held when last read, written, saved or
// loaded), as "label  kept -> now": what leaving without writing or saving loses.
// With `model`, as read_question_lines.
std::vector<std::string> unkept_lines(const GroupRecord& group, std::span<const uint8_t> kept,
                                      const char* model = nullptr);

// What the relay was read back to hold after a write, against what was sent.
struct ReadBack {
    int values_sent = 0;            // the values the write carried
    std::vector<size_t> differing;  // items the relay holds otherwise than sent
};
ReadBack compare_read_back(const GroupRecord& group, std::span<const uint8_t> sent, std::span<const uint8_t> read);

// The lines of the differing items: "label  old / sent / read".
std::vector<std::string> read_back_lines(const GroupRecord& group, const ReadBack& check,
                                         std::span<const uint8_t> before, std::span<const uint8_t> sent,
                                         std::span<const uint8_t> read);

// A write followed by its read-back, whatever became of the write once its frames went out:
// `write` sends the group (true when the relay took it; `sent` set when its frames went on the
// line), `read` reads the group back into its storage (true when the relay answered). The group
// then gets back the values sent; `copies` takes what the relay was read to hold (and stays as it
// was when the read-back got no answer). The screens' write and the shell program's write both
// go through it. The journal, when given, hears what the relay held before and was read back to
// hold.
struct VerifiedWrite {
    bool sent = false;                 // the write's frames went on the line
    bool written = false;              // the relay took the write
    bool read_back = false;            // the relay answered the read-back
    ReadBack check;                    // with read_back: what the relay holds otherwise than sent
    std::vector<uint8_t> before;       // the relay's copy before the write (empty: unknown)
    std::vector<uint8_t> values_sent;  // the group's block as sent
    std::vector<uint8_t> held;         // the block the read-back found
};
VerifiedWrite write_then_read_back(GroupRecord& group, RelayCopies& copies,
                                   const std::function<bool(bool& sent)>& write, const std::function<bool()>& read,
                                   WriteJournal* journal = nullptr);

// "N values" or "1 value", from program messages 735 and 736.
std::string values_count_text(int n);
