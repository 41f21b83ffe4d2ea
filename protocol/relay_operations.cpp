/*
 * Carries out relay operations for the screens: where the operation calls for it, checks the
 * access level and asks for confirmation, then runs the request and shows a message if it fails.
 * The public operations fill a request with make_request and judge it through succeeded, taking
 * the relay number and access level from shared variables. Refused, declined and failed operations
 * all return 0, with any message already shown, so callers need not report them again.
 */
#include "protocol/relay_operations.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "app/config.h"
#include "link/port.h"
#include "model/menu_selection.h"
#include "os/ticks.h"
#include "protocol/operations.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "text/catalog.h"

namespace {

// Result code to program message: 0 to 7, then the link errors 101 to 109.
constexpr uint16_t RELAY_ERROR_MESSAGES[] = {7, 552, 553, 554, 555, 556, 557, 558};
constexpr uint16_t LINK_ERROR_MESSAGES[] = {552, 543, 544, 545, 546, 547, 548, 549, 550};

uint16_t progress_column = 0;

ProtocolRequest make_request(char operation, char subcode, void* record, char code, const uint8_t* mask) {
    ProtocolRequest r{};
    r.unit = relay_number;
    r.family = DEVICE_FAMILY;
    r.operation = operation;
    r.subcode = subcode;
    r.record = record;
    r.data[0] = uint8_t(code);
    if (mask) std::memcpy(r.data + 1, mask, MASK_BYTES);
    r.data_length = 0;  // the engine works it out
    return r;
}

bool succeeded(ProtocolRequest& r) { return run_request(r) == 1 && r.result == RESULT_OK; }

void wait_ticks(unsigned n) {
    if (serial::Port* p = serial::port()) p->wait_ticks(n);
    else os::clock().wait_ticks(n);
}

bool full_access() {
    if (access_level == ACCESS_FULL) return true;
    show_error(text::program_text(503));
    return false;
}

}  // namespace

uint16_t relay_error_message(uint16_t result) {
    if (result < std::size(RELAY_ERROR_MESSAGES)) return RELAY_ERROR_MESSAGES[result];
    // Codes start at 101, so 103 takes entry 2, message 544. Codes outside both tables, such as 9,
    // 100 or 256, fall through to message 7.
    if (result >= 101 && result <= 109) return LINK_ERROR_MESSAGES[result - 101];
    return 7;
}

void show_relay_error(uint16_t result) { show_error(text::program_text(relay_error_message(result))); }

int confirm_action(uint16_t title, int /*question_kind*/) {
    kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, "centro.win"));
    kit::set_label(w, kit::SIDE_TOP, 0, text::device_text(title), 2);
    kit::write_text(w, 3, 5, text::program_text(501), 13);
    int key = wait_key();
    kit::hide_window(w);
    return key == 'S' || key == 's' || key == 'Y' || key == 'y';
}

void step_progress(char, char, uint8_t) {
    // Marks fill columns 19 to 39 and then start again at 19. The column is kept between
    // exchanges, so a new one carries on where the last stopped.
    if (progress_column == 0 || progress_column >= 40) progress_column = 19;
    kit::write_text(kit::top_window(), 3, progress_column, "\xDB ");
    ++progress_column;
}

int send_command(CommandRecord& command) {
    if (!full_access()) return 0;
    if (command.confirm == 1 && !confirm_action(command.title, CONFIRM_COMMAND)) return 0;
    if (command.code != 'Z') {
        // Re-enters this function with the 'Z' command, which skips this branch. Its return value
        // is ignored: after a failed broadcast has shown its message, the command still goes out.
        send_command(access_code_command);
        wait_ticks(ACCESS_CODE_WAIT_COMMAND);
    }
    ProtocolRequest r = make_request('O', command.code, &command, command.code, nullptr);
    if (command.addressing == BROADCAST) r.unit = r.family = 0;
    if (succeeded(r)) return 1;
    show_relay_error(r.result);
    return 0;
}

int transfer_group(GroupRecord& group, char subcode) {
    bool write = subcode == 'E';
    if (write) {
        if (!full_access()) return 0;
        if (group.confirm == 1) {
            if (!confirm_action(group.title, CONFIRM_GROUP)) return 0;
            send_command(access_code_command);
            wait_ticks(ACCESS_CODE_WAIT_WRITE);
        }
    }
    ProtocolRequest r = make_request('A', subcode, &group, group.code, group.mask);
    // Only writes draw marks; step_progress puts them in whichever window is on top at the time.
    r.progress = write ? step_progress : nullptr;
    if (succeeded(r)) return 1;
    show_relay_error(r.result);
    return 0;
}

// Returns the number of records, so 0 can mean declined, failed or none stored; only the last two
// show a message.
uint16_t read_information(InfoRecord& record, char subcode) {
    if (subcode == 'R' && record.confirm == 1 && !confirm_action(record.title, CONFIRM_INFORMATION_CLEAR))
        return 0;
    ProtocolRequest r = make_request('I', subcode, &record, record.code, record.mask);
    r.progress = step_progress;
    int row, col;
    const char* text = text::program_text(540, &row, &col);
    // Opened after the question is over and before the request runs, because step_progress draws
    // in the top window.
    kit::OwnedWindow progress(open_library_window(WINDOW_LIBRARY, "centro.win"));
    kit::write_text(progress, row, col, text);
    bool ok = succeeded(r);
    kit::hide_window(progress);
    progress.reset();
    if (!ok) {
        show_relay_error(r.result);
        return 0;
    }
    if (r.record_count == 0) show_error(text::program_text(561));
    return r.record_count;
}

int swap_active_group(GroupRecord& group) {
    if (!full_access()) return 0;
    if (group.confirm == 1 && !confirm_action(group.title, CONFIRM_GROUP)) return 0;
    GroupRecord* active = nullptr;
    // The active slot is the first offered group with the same title and read-only flag in state
    // 'A'. Without one the function returns 0 with nothing sent.
    for (GroupRecord* g : offered_settings_groups())
        if (g->title == group.title && g->read_only == group.read_only && g->state == 'A') {
            active = g;
            break;
        }
    if (!active) return 0;
    std::vector<uint8_t> scratch;
    try {
        // Allocated before the request goes out: running out of memory after the relay had
        // switched would leave the groups here disagreeing with it.
        scratch.resize(std::max(group.size, active->size));
    } catch (const std::bad_alloc&) {
        show_error(text::program_text(498));
        return 0;
    }
    ProtocolRequest r = make_request('A', 'A', &group, group.code, nullptr);
    if (!succeeded(r)) {
        show_relay_error(r.result);
        return 0;
    }
    // The slot marked active keeps the relay's active settings under its own code: codes and
    // contents change places, the states stay. Only the bytes both blocks hold are exchanged.
    std::swap(active->code, group.code);
    // When the group is already the active one, swapping the codes changes nothing, and memcpy
    // must not be given the same block as source and destination.
    if (active != &group) {
        // With sizes of 40 and 32 bytes, 32 are exchanged and the last 8 of the larger block stay
        // where they are.
        size_t n = std::min(group.size, active->size);
        std::memcpy(scratch.data(), active->storage, n);
        std::memcpy(active->storage, group.storage, n);
        std::memcpy(group.storage, scratch.data(), n);
    }
    return 1;
}
