#pragma once
// The bytes of a window library (.win), as its builder writes them and the screens read them.
//
// A library is a run of window images followed by a directory in its last 182 bytes: a 16-bit
// count, then 10 entries of an NUL-terminated 14-byte name and a 32-bit little-endian offset. An
// image is a 256-byte header (WindowImageHeader), up to four label texts, and the cell image.
#include <cstddef>
#include <cstdint>

#include "os/little_endian.h"

constexpr int WINDOW_DIRECTORY_SIZE = 182;
constexpr int WINDOW_DIRECTORY_ENTRIES = 10;
constexpr int WINDOW_HEADER_SIZE = 256;

// The largest plausible library: ten images, each a header, four labels of at most 65535 bytes
// and a cell image of at most 65535 two-byte cells, and the directory.
constexpr size_t MAX_WINDOW_LIBRARY = 10 * (256 + 4 * 0xFFFF + 2 * 0xFFFF) + 182;

// Byte offsets of the 16-bit words of a WindowImageHeader.
namespace window_header {
constexpr int TOP_LABEL_LENGTH = 0x00, CHECK_A = 0x02, CHECK_B = 0x04, CHECK_WORD = 0x06;
constexpr int CELLS = 0x0C, BYTES_PER_CELL = 0x0E, FRAMED = 0x12, CURSOR_SHOWN = 0x14;
constexpr int LINE_WRAP = 0x16, FOLLOW = 0x18, WORD_WRAP = 0x1A, CURSOR_COL = 0x1C, CURSOR_ROW = 0x1E;
constexpr int VISIBLE_COL = 0x20, VISIBLE_ROW = 0x22, VISIBLE_WIDTH = 0x24, VISIBLE_HEIGHT = 0x26;
constexpr int FIRST_COL = 0x28, COLS = 0x2C, ROWS = 0x2E, FRAME_COLOUR = 0x30, TOP_LABEL_COLOUR = 0x32;
constexpr int FILL_CHAR = 0x34, FILL_COLOUR = 0x36, OUTPUT_COLOUR = 0x38, FRAME_CHARS = 0x3A;
constexpr int FRAME_CHARS_END = 0x50;
constexpr int RIGHT_LABEL_LENGTH = 0x50, BOTTOM_LABEL_LENGTH = 0x52, LEFT_LABEL_LENGTH = 0x54;
constexpr int TOP_LABEL_POS = 0x56, RIGHT_LABEL_POS = 0x58, BOTTOM_LABEL_POS = 0x5A, LEFT_LABEL_POS = 0x5C;
constexpr int SHADOW_SIDE = 0x5E, RIGHT_LABEL_COLOUR = 0x60, BOTTOM_LABEL_COLOUR = 0x62;
constexpr int LEFT_LABEL_COLOUR = 0x64, SHADOW_CHAR = 0x66, SHADOW_COLOUR = 0x68;
}  // namespace window_header

struct WindowImageHeader {
    uint8_t bytes[WINDOW_HEADER_SIZE];
    uint16_t word(int offset) const { return os::le16(bytes + offset); }
    int16_t signed_word(int offset) const { return int16_t(word(offset)); }
};
