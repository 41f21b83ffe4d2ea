/*
 * Builds windows from the images of a library, finding an image by name through the directory at
 * the library's end. The library comes either from its file or from the bytes a WindowLibrary
 * keeps; both ways end in a FILE stream, so the lookup and the image reader are shared.
 * open_library_window uses the kept library when the one given to set_window_library has the
 * wanted name, and otherwise opens the file for that call alone. Failures come back as negative
 * window ids.
 */
#include "screen/window_library.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "kit/screen.h"
#include "message_names.h"
#include "os/data_file.h"
#include "screen/conventions.h"
#include "text/catalog.h"
#include "text/cp437.h"
#include "text/shown_text.h"

namespace {

using namespace window_header;

// Deleter for the streams held in a unique_ptr. Closing a stream made by fmemopen does not free
// the bytes under it, because the caller supplied them.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace

void report_missing_library(const std::string& library_name) {
    // The screen is given back first so that the text is readable on a real terminal; the key
    // that ends the wait comes from the run's own backend.
    kit::Backend* b = kit::backend();
    if (b) b->restore(false);
    std::string text = "\n\n           \xAD\xAD  " + library_name + " NOT FOUND  !!";
    // Only a terminal gets the CP437 text converted to UTF-8; redirected output receives the bytes
    // unchanged.
    if (isatty(STDOUT_FILENO)) text = text::cp437_to_utf8(text, true);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushed before the wait for a key, or the text could stay in stdio's buffer while the
    // program waits.
    std::fflush(stdout);
    if (b) b->wait_key_given_back();
}

namespace {

kit::WindowId fault_of(os::FileFault fault) {
    return fault == os::FileFault::too_large ? WINDOW_DAMAGED : WINDOW_LIBRARY_MISSING;
}

// Window `window_name` of the open library `library`, shown.
kit::WindowId open_window_of(FILE* library, const std::string& window_name) {
    long offset = find_window_offset(library, window_name);
    // Only an unreadable directory gives a negative offset. A name that is not found gives 0,
    // which passes and loads the image at the start of the library.
    if (offset < 0 || std::fseek(library, offset, SEEK_SET) != 0) return WINDOW_DAMAGED;
    kit::WindowId w = load_window_image(library);
    kit::show_window(w);
    return w;
}

// Borrowed, not owned: the library must outlive its use here.
const WindowLibrary* run_library = nullptr;

struct DirectoryEntry {
    std::string name;
    uint32_t offset;
};

// The entries of a library's directory (its last WINDOW_DIRECTORY_SIZE bytes): only ten fit,
// whatever its count says.
std::vector<DirectoryEntry> directory_entries(const unsigned char* dir) {
    std::vector<DirectoryEntry> out;
    int count = std::min<int>(os::le16(dir), WINDOW_DIRECTORY_ENTRIES);
    for (int k = 0; k < count; ++k) {
        // An entry takes 18 bytes after the two-byte count: 14 of name, then 4 of offset. Entry 3
        // starts at 2 + 54 = 56 and its offset at 70.
        const unsigned char* entry = dir + 2 + 18 * k;
        char name[15];
        std::memcpy(name, entry, 14);
        // A name may fill all 14 bytes without a terminator, so the fifteenth supplies one.
        name[14] = 0;
        out.push_back({name, os::le32(entry + 14)});
    }
    return out;
}

}  // namespace

WindowLibrary::WindowLibrary(std::string library_name) : name_(std::move(library_name)) {
    os::FileBytes read = os::read_data_file(name_, MAX_WINDOW_LIBRARY);
    if (read.ok())
        bytes_ = std::move(read.bytes);
    else
        fault_ = fault_of(read.fault);
    // fault_ is WINDOW_DAMAGED here, which does not tell the cause; check() needs this flag to
    // name it.
    too_large_ = read.fault == os::FileFault::too_large;
}

LibraryCheck WindowLibrary::check() const {
    LibraryCheck c;
    c.size = bytes_.size();
    if (fault_ == WINDOW_LIBRARY_MISSING) return c;  // reported as missing
    // Tested before the empty case, because a library refused for its size also leaves bytes_
    // empty.
    if (too_large_)
        c.damage = LibraryDamage::too_large;
    else if (bytes_.empty())
        c.damage = LibraryDamage::empty;
    else if (bytes_.size() < size_t(WINDOW_DIRECTORY_SIZE))
        c.damage = LibraryDamage::too_short;
    if (c.damage != LibraryDamage::none) return c;
    // The size test above keeps this subtraction from wrapping below zero.
    for (const DirectoryEntry& e : directory_entries(bytes_.data() + bytes_.size() - WINDOW_DIRECTORY_SIZE)) {
        const uint32_t offset = e.offset;
        const std::string& name = e.name;
        kit::WindowId w = WINDOW_DAMAGED;
        // An image must start before the directory; otherwise w keeps WINDOW_DAMAGED and no stream
        // is opened.
        if (offset < bytes_.size() - WINDOW_DIRECTORY_SIZE) {
            std::unique_ptr<FILE, FileCloser> f(
                fmemopen(const_cast<unsigned char*>(bytes_.data()), bytes_.size(), "r"));
            if (!f) return c;  // no memory: nothing said against the library
            if (std::fseek(f.get(), long(offset), SEEK_SET) == 0) w = load_window_image(f.get());
        }
        if (w >= 0) {
            // Dropped at once, so that the trial windows do not pile up while the directory is
            // walked.
            kit::destroy_window(w);
        } else if (w == WINDOW_DAMAGED || w == kit::WINDOW_BAD_SIZE) {  // not a shortage of memory or windows
            c.damage = LibraryDamage::damaged_window;
            c.window = name;
            return c;
        }
    }
    return c;
}

std::string library_damage_text(const LibraryCheck& check) {
    switch (check.damage) {
    case LibraryDamage::none: return {};
    case LibraryDamage::empty: return text::program_text(msg::LIBRARY_EMPTY);
    case LibraryDamage::too_short:
        return std::string(text::program_text(msg::LIBRARY_TOO_SHORT)) + " " + std::to_string(check.size);
    case LibraryDamage::too_large: return text::program_text(msg::LIBRARY_TOO_LARGE);
    case LibraryDamage::damaged_window:
        return std::string(text::program_text(msg::LIBRARY_WINDOW_DAMAGED)) + " " + text::screen_text(check.window);
    }
    return {};
}

kit::WindowId WindowLibrary::open(const std::string& window_name) const {
    // Set before the fault test, so a failed open leaves the same palette as open_library_window
    // does.
    set_palette();
    if (fault_) return fault_;
    // The same reader as from the file, over the bytes in memory. An empty file reads as one
    // byte: shorter than a directory either way, so it fails alike.
    unsigned char nothing = 0;
    // fmemopen may refuse a size of 0, hence the stand-by byte. The seek to the directory then
    // fails and the result is WINDOW_DAMAGED. Casting const away is possible because the stream
    // only reads.
    void* bytes = bytes_.empty() ? &nothing : const_cast<unsigned char*>(bytes_.data());
    std::unique_ptr<FILE, FileCloser> f(fmemopen(bytes, bytes_.empty() ? 1 : bytes_.size(), "r"));
    if (!f) return WINDOW_LOAD_MEMORY;
    return open_window_of(f.get(), window_name);
}

void set_window_library(const WindowLibrary* library) { run_library = library; }

kit::WindowId open_library_window(const std::string& library_name, const std::string& window_name) {
    // A kept library answers even when its own reading failed: its fault is returned and the file
    // is not tried again.
    if (run_library && run_library->name() == library_name) return run_library->open(window_name);
    set_palette();
    os::OpenedFile opened = os::open_data_file(library_name, MAX_WINDOW_LIBRARY);
    if (!opened.ok()) return fault_of(opened.fault);
    std::unique_ptr<FILE, FileCloser> f(opened.file);
    return open_window_of(f.get(), window_name);
}

long find_window_offset(FILE* library, const std::string& window_name) {
    unsigned char dir[WINDOW_DIRECTORY_SIZE];
    // Fails when the file is shorter than a directory, since the position would fall before its
    // start.
    if (std::fseek(library, -WINDOW_DIRECTORY_SIZE, SEEK_END) != 0) return -1;
    if (std::fread(dir, 1, sizeof dir, library) != sizeof dir) return -1;
    // The comparison is exact, case included, and the first of two equal names wins.
    for (const DirectoryEntry& e : directory_entries(dir))
        if (window_name == e.name) return long(e.offset);
    // The 0 returned next is also a valid offset for a name that was found, so the caller cannot
    // tell the two apart; this error window is the only sign.
    show_error(window_name.c_str());
    return 0;
}

kit::WindowId load_window_image(FILE* library) {
    WindowImageHeader h;
    if (std::fread(h.bytes, 1, sizeof h.bytes, library) != sizeof h.bytes) return WINDOW_DAMAGED;
    // The sum is cut to 16 bits before it is compared: words 5, 65530 and 10 add up to 65545,
    // which must be stored as 9.
    if (uint16_t(h.word(TOP_LABEL_LENGTH) + h.word(CHECK_A) + h.word(CHECK_B)) != h.word(CHECK_WORD))
        return WINDOW_DAMAGED;

    // Labels in file order: top, right, bottom, left.
    const int lengths[4] = {TOP_LABEL_LENGTH, RIGHT_LABEL_LENGTH, BOTTOM_LABEL_LENGTH, LEFT_LABEL_LENGTH};
    // These arrays run parallel to lengths: index i means the same label in all of them.
    const int sides[4] = {kit::SIDE_TOP, kit::SIDE_RIGHT, kit::SIDE_BOTTOM, kit::SIDE_LEFT};
    const int positions[4] = {TOP_LABEL_POS, RIGHT_LABEL_POS, BOTTOM_LABEL_POS, LEFT_LABEL_POS};
    const int colours[4] = {TOP_LABEL_COLOUR, RIGHT_LABEL_COLOUR, BOTTOM_LABEL_COLOUR, LEFT_LABEL_COLOUR};
    std::string labels[4];
    for (int i = 0; i < 4; ++i) {
        size_t len = h.word(lengths[i]);
        // A label of length 0 takes no bytes in the file.
        if (len == 0) continue;
        std::vector<char> block;
        try {
            block.resize(len);
        } catch (const std::bad_alloc&) {
            return WINDOW_LOAD_MEMORY;
        }
        if (std::fread(block.data(), 1, len, library) != len) return WINDOW_DAMAGED;
        // The text stops at the first zero byte, but all len bytes have been read, so the next
        // label starts at the right place. A block of 8 holding "ABC" and zeros gives "ABC".
        labels[i].assign(block.data(), strnlen(block.data(), len));
    }

    int rows = h.word(ROWS), cols = h.word(COLS);
    // Created only after the labels are read, so the returns above have no window to destroy. A
    // size the window layer refuses comes back as its own negative code.
    kit::WindowId w = kit::create_window(rows, cols, h.word(FILL_COLOUR));
    if (w < 0) return w;
    kit::OwnedWindow owned(w);  // destroyed on every failure below

    if (h.word(CURSOR_SHOWN)) kit::set_cursor_shown(w, true);
    bool line_wrap = h.word(LINE_WRAP), follow = h.word(FOLLOW), word_wrap = h.word(WORD_WRAP);
    if (line_wrap || follow || word_wrap) kit::set_output_modes(w, line_wrap, follow, word_wrap);
    kit::set_cursor(w, h.signed_word(CURSOR_ROW), h.signed_word(CURSOR_COL));
    kit::set_visible_part(w, h.signed_word(VISIBLE_ROW), h.signed_word(VISIBLE_COL), h.signed_word(VISIBLE_HEIGHT),
                          h.signed_word(VISIBLE_WIDTH), h.signed_word(FIRST_COL));
    kit::set_fill_char(w, uint8_t(h.word(FILL_CHAR)));
    kit::set_output_colour(w, h.word(OUTPUT_COLOUR));
    kit::set_frame_colour(w, h.word(FRAME_COLOUR));
    if (h.word(FRAMED)) {
        // The header holds up to 11 frame characters; a zero byte among them ends the frame text
        // earlier.
        char frame[12] = {};
        std::memcpy(frame, h.bytes + FRAME_CHARS, 11);
        kit::set_frame(w, std::string_view(frame, strnlen(frame, 11)), h.word(FRAME_COLOUR));
    }
    for (int i = 0; i < 4; ++i)
        if (!labels[i].empty()) kit::set_label(w, sides[i], h.signed_word(positions[i]), labels[i], h.word(colours[i]));
    if (h.word(SHADOW_SIDE))
        kit::set_shadow(w, h.word(SHADOW_SIDE), uint8_t(h.word(SHADOW_CHAR)), h.word(SHADOW_COLOUR));

    // The cell image goes straight into the window's own buffer; it may not be larger than it.
    size_t cells = h.word(CELLS);
    // With a buffer of 4000 bytes, 2000 cells are accepted and 2001 refused. A smaller image is
    // accepted and fills only the start of the buffer.
    if (h.word(BYTES_PER_CELL) != 2 || cells == 0 || cells * 2 > kit::cell_buffer_size(w)) return WINDOW_DAMAGED;
    if (std::fread(kit::cell_buffer(w), 2, cells, library) != cells) return WINDOW_DAMAGED;
    // Ends the automatic destruction: from here the caller owns the window.
    return owned.release();
}
