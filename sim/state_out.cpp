/*
 * Builds the text of both settings groups in memory and then replaces the file in one step,
 * leaving the earlier file in place without a report when opening, writing or closing fails.
 */
#include "state_out.h"

#include <cstdio>

namespace sim {

void write_settings_state(const std::string& path, RelayState& state) {
    if (path.empty()) return;
    std::string text;
    char buf[8];
    for (char code : {'G', 'P'}) {
        const Group* group = state.find(code);
        if (!group) continue;
        for (int i = 0; i < ITEM_SLOTS; ++i) {
            if (!mask_has(group->known, i)) continue;
            std::snprintf(buf, sizeof buf, "%c %d", code, i);
            text += buf;
            for (std::uint8_t b : group->items[std::size_t(i)]) {
                std::snprintf(buf, sizeof buf, " %02X", b);
                text += buf;
            }
            text += '\n';
        }
    }
    std::string temporary = path + ".part";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write; buffered bytes may
    // fail only here.
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        std::rename(temporary.c_str(), path.c_str());
    else
        std::remove(temporary.c_str());
}

}  // namespace sim
