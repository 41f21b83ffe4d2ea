#pragma once
// Window libraries (.win): window images drawn beforehand, opened by library and window name
// (the bytes of a library: os/window_library_format.h).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/window.h"
#include "os/window_library_format.h"

// Negative results of a load, besides the window layer's own codes.
constexpr kit::WindowId WINDOW_DAMAGED = -10;          // short read or wrong check word
constexpr kit::WindowId WINDOW_LOAD_MEMORY = -11;      // no memory for a label
constexpr kit::WindowId WINDOW_LIBRARY_MISSING = -12;  // the library cannot be opened as a file

// What makes a library unusable as a whole, whatever window is asked of it. A directory that
// lacks a window's name is not among them: that window is named in the error window when it is
// asked for, and the library's first window serves in its place.
enum class LibraryDamage {
    none,
    empty,           // a file of no bytes
    too_short,       // fewer bytes than its directory takes
    too_large,       // larger than a library can be (MAX_WINDOW_LIBRARY)
    damaged_window,  // an image of the directory lies outside the file or fails its checks
};
struct LibraryCheck {
    LibraryDamage damage = LibraryDamage::none;
    size_t size = 0;     // the file's bytes (too_short)
    std::string window;  // the image's name (damaged_window)
    explicit operator bool() const { return damage == LibraryDamage::none; }
};

// The reason in the program's language: "the file is empty", "it holds too few bytes: 8", "it is
// larger than a library can be", "a window in it is damaged: vacia.win".
std::string library_damage_text(const LibraryCheck& check);

// A window library read once, through the data-file reader, and kept for the run: windows are
// then opened from its bytes, with no file read. The images are checked as they are opened, the
// same way as from the file (load_window_image).
class WindowLibrary {
public:
    // Reads library `library_name` whole (at most MAX_WINDOW_LIBRARY bytes).
    explicit WindowLibrary(std::string library_name);
    const std::string& name() const { return name_; }
    // 0 when read; WINDOW_LIBRARY_MISSING or WINDOW_DAMAGED (larger than a library can be) as
    // open_library_window returns them.
    kit::WindowId fault() const { return fault_; }
    // Opens window `window_name` as open_library_window does.
    kit::WindowId open(const std::string& window_name) const;
    // Whether the library read can serve at all (not for a library that cannot be opened: see
    // fault()): every image its directory names is built once and dropped.
    LibraryCheck check() const;

private:
    std::string name_;
    kit::WindowId fault_ = 0;
    bool too_large_ = false;
    std::vector<unsigned char> bytes_;
};

// The library the run has read (its owner sets it while it lives; nullptr: none). A window of a
// library of that name is opened from it; any other library is read from its file.
void set_window_library(const WindowLibrary* library);

// Opens window `window_name` of library `library_name`: sets the palette, reads the image and shows
// the window on top. Returns its handle, negative when the image cannot be built:
// WINDOW_LIBRARY_MISSING when the library cannot be opened as a file (missing, unreadable, not a
// regular file), WINDOW_DAMAGED when it is larger than a library can be or an image is damaged. A
// missing window name shows the error window naming it and opens the library's first window
// instead.
kit::WindowId open_library_window(const std::string& library_name, const std::string& window_name);

// What the user reads when the library cannot be opened: the screen is given back, the NOT FOUND
// text naming `library_name` goes to the standard output, and a key is awaited from the run's
// backend (Backend::wait_key_given_back; none without a backend). The caller ends the program.
void report_missing_library(const std::string& library_name);

// The offset of the image named `window_name` in the open library; 0 (after the error window)
// when the name is not in the directory; -1 when the directory cannot be read.
long find_window_offset(FILE* library, const std::string& window_name);

// Reads the image at the library's current position into a new window (not yet shown). Returns
// the handle or a negative code; every offset, length and count is checked against what was read.
kit::WindowId load_window_image(FILE* library);

// The window library and window names of the program.
inline constexpr const char* WINDOW_LIBRARY = "conexion.win";
