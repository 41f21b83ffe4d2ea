/*
 * Turns settings groups into the bytes of a settings file and back, working on byte vectors only.
 * settings_file_bytes lays the header and the storage blocks end to end; read_settings checks the
 * length, then the model, and only then copies block by block. The blocks carry no sizes or marks,
 * so both sides must be given the same groups in the same order. Both also share files.header, so
 * a load affects the header bytes of a later save.
 */
#include "settings/settings_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/data_file.h"
#include "os/paths.h"
#include "os/save_file.h"
#include "text/catalog.h"
#include "text/cp437.h"
#include "text/product_title.h"
#include "text/shown_text.h"

namespace {

// The name at `at` of a header, as a fixed copy (at most 16 characters).
void header_model(const uint8_t* header, ModelNameCopy& out) {
    std::memset(out, 0, MODEL_NAME_SIZE);
    std::memcpy(out, header + SETTINGS_MODEL_OFFSET, MODEL_NAME_SIZE - 1);
}

// Overwrites the positions that may differ, so that a plain strcmp decides: "KVX1201A" and
// "KVX1305A" both become "KVX1*0*A*******" and match.
void fix_model(ModelNameCopy& name) {
    name[MODEL_NAME_SIZE - 1] = 0;
    name[4] = '*';
    name[6] = '*';
    std::memset(name + 8, '*', 7);
    name[15] = 0;
}

size_t total_size(const std::vector<GroupRecord*>& groups) {
    size_t n = SETTINGS_HEADER_SIZE;
    for (const GroupRecord* g : groups)
        if (g) n += g->size;
    return n;
}

}  // namespace

int models_compatible(ModelNameCopy& a, ModelNameCopy& b) {
    fix_model(a);
    fix_model(b);
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

bool same_model(const ModelNameCopy& a, const ModelNameCopy& b) {
    ModelNameCopy x, y;
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    return models_compatible(x, y) == 1;
}

SettingsLoad read_settings(SettingsFiles& files, const std::vector<uint8_t>& bytes, ModelNameCopy& model,
                           ModelNameCopy& file_model, const std::vector<GroupRecord*>& groups, size_t* groups_read) {
    if (groups_read) *groups_read = 0;
    if (bytes.size() < SETTINGS_HEADER_SIZE) return SettingsLoad::short_header;
    // Happens before the model is compared, so a file refused for its model has replaced the
    // header buffer too.
    std::memcpy(files.header, bytes.data(), SETTINGS_HEADER_SIZE);
    header_model(files.header, file_model);
    if (!same_model(model, file_model)) return SettingsLoad::wrong_model;
    // Never passes bytes.size(), so the unsigned subtraction below cannot wrap. With 100 bytes and
    // two groups of 40, the first moves it to 88 and the 12 bytes left are too few for the second.
    size_t at = SETTINGS_HEADER_SIZE;
    for (GroupRecord* g : groups) {
        if (!g) continue;
        // A group the file does not hold whole is left as it is.
        if (bytes.size() - at < g->size) return SettingsLoad::short_file;
        if (g->size) std::memcpy(g->storage, bytes.data() + at, g->size);
        at += g->size;
        if (groups_read) ++*groups_read;
    }
    return SettingsLoad::loaded;
}

std::vector<uint8_t> settings_file_bytes(SettingsFiles& files, const char* model,
                                         const std::vector<GroupRecord*>& groups) {
    const char* title = product_title();
    // Cuts the title to 14 characters, which leaves byte 14 for its terminator ahead of the model
    // name.
    size_t title_len = std::min<size_t>(std::strlen(title), SETTINGS_MODEL_OFFSET - 1);
    std::memcpy(files.header, title, title_len);
    files.header[title_len] = 0;
    // A null model counts as empty: only its terminator is written.
    size_t model_len = model ? strnlen(model, MODEL_NAME_SIZE - 1) : 0;
    if (model_len) std::memcpy(files.header + SETTINGS_MODEL_OFFSET, model, model_len);
    files.header[SETTINGS_MODEL_OFFSET + model_len] = 0;

    std::vector<uint8_t> bytes(files.header, files.header + SETTINGS_HEADER_SIZE);
    // Skips null groups just as read_settings does, since the reader finds each block by its
    // running offset alone.
    for (const GroupRecord* g : groups)
        if (g && g->size) bytes.insert(bytes.end(), g->storage, g->storage + g->size);
    return bytes;
}

size_t settings_file_size(const std::vector<GroupRecord*>& groups) { return total_size(groups); }
