#include "curves/curve_transfer.h"

#include <string>

#include "curves/curve_file.h"
#include "curves/curve_preview.h"
#include "kit/cp437.h"
#include "relay/relay_operations.h"
#include "screen/conventions.h"
#include "settings/settings_files.h"
#include "text/catalog.h"

int send_curve_file(RelayContext& relay, Curves& curves, GroupRecord& group) {
    std::optional<std::string> name = choose_file(CURVE_PATTERN, CURVE_LIST_ROW, CURVE_LIST_COLUMN);
    if (!name) return 0;
    // The name as the screen shows it; the file system holds it in its own encoding.
    std::string path = kit::file_system_name(std::string(CURVE_DIRECTORY) + *name);
    switch (load_curve_file(curves, path, group)) {
        case CurveLoad::loaded:
            break;
        case CurveLoad::failed:
            show_error(text::program_text(MESSAGE_CURVE_FILE_INVALID));
            return 0;
        case CurveLoad::failed_with_message:
            return 0;
    }
    // A file without a curve leaves the group as it is: there is no curve to look at.
    if (curves.header.has_data != 0 && !preview_curve(curves)) return 0;
    if (!transfer_group(relay, group, 'E')) {
        show_error(text::program_text(MESSAGE_CURVE_NOT_WRITTEN));
        return 0;
    }
    return 1;
}
