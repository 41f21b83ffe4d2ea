// Arbitrary bytes as a window library: the directory search and the image load must fail cleanly
// or build a window, never read outside what was read from the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "kit/window.h"
#include "screen/window_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz-window-" + std::to_string(getpid()) + ".win";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    // Image at the start of the file, and through the directory (without the error window: a
    // name that is not there gives offset 0 after it, which needs no screen here).
    kit::WindowId w = load_window_image(f);
    if (w > 0) kit::destroy_window(w);
    unsigned char dir[WINDOW_DIRECTORY_SIZE];
    if (size >= sizeof dir && std::fseek(f, -WINDOW_DIRECTORY_SIZE, SEEK_END) == 0 &&
        std::fread(dir, 1, sizeof dir, f) == sizeof dir && (dir[0] | dir[1]) != 0) {
        char name[15] = {};
        for (int i = 0; i < 14; ++i) name[i] = char(dir[2 + i]);
        long offset = find_window_offset(f, name);
        if (offset > 0 && std::fseek(f, offset, SEEK_SET) == 0) {
            w = load_window_image(f);
            if (w > 0) kit::destroy_window(w);
        }
    }
    std::fclose(f);
    return 0;
}
