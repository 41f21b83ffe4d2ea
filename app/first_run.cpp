#include "app/first_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "config/config.h"
#include "message_names.h"
#include "model/model_database.h"
#include "os/data_file.h"
#include "os/data_version.h"
#include "os/paths.h"
#include "os/program_files.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "text/catalog.h"
#include "text/cp437.h"
#include "text/shown_text.h"

namespace {

const char* const REFRESH_COMMAND = "telvara-config refresh ..";

bool exists(const std::string& dos_path) {
    struct stat st {};
    return stat(os::resolve_path(dos_path).c_str(), &st) == 0;
}

// Whether `dir` holds any of the data files of a module directory.
bool has_data_files(const std::string& dir) {
    for (const char* name : {WINDOW_LIBRARY, MODEL_DATABASE, "MSJPROGE.CMP", "MSJPROGI.CMP"})
        if (exists(dir + "/" + name)) return true;
    return false;
}

// The program catalogue of `language` installed with the program, into `catalog`: the texts of a
// suite whose own catalogues are missing or older than these messages.
bool read_installed_catalog(char language, text::MessageCatalog& catalog) {
    std::string installed = os::installed_data_directory();
    return !installed.empty() &&
           text::read_catalog(installed + "/" + text::catalog_names(language).first, catalog) == text::CatalogLoad::ok;
}

}  // namespace

std::vector<std::string> missing_suite_lines() {
    if (has_data_files(".")) return {};
    char cwd[PATH_MAX];
    std::string here = text::terminal_text(getcwd(cwd, sizeof cwd) ? cwd : ".");
    // The language of a configuration one directory up, English without one.
    os::FileBytes config_file = os::read_data_file_start("../varodine.cfg", 64);
    const bool have_config = config_file.ok() && config_file.bytes.size() == 64;
    char language = 'I';
    if (have_config) {
        ConfigRecord config{};
        config_from_bytes(config_file.bytes.data(), config);
        language = config.language;
    }
    text::MessageCatalog catalog;
    if (!read_installed_catalog(language, catalog))
        return {"no suite here: " + here +
                " holds none of the program's data files, and the program's own are "
                "not found beside it (reinstall the package)"};
    auto message = [&catalog](int n) { return text::cp437_to_utf8(text::catalog_text(catalog, n)); };
    std::vector<std::string> lines;
    lines.push_back(message(msg::NO_SUITE_HERE) + here +
                    message(have_config ? msg::SUITE_NO_DATA_FILES : msg::SUITE_NEITHER));
    if (have_config && has_data_files("../KVX")) {  // another directory of a suite
        lines.push_back(message(msg::SUITE_DIRECTORY));
        lines.push_back("    cd ../KVX && telvara WORD 4");
    } else if (have_config) {  // a module directory whose data files went
        lines.push_back(message(msg::COPY_DATA_FILES));
        lines.push_back("    " + std::string(REFRESH_COMMAND));
    } else if (exists("varodine.cfg") && has_data_files("KVX")) {  // the suite directory
        lines.push_back(message(msg::SUITE_DIRECTORY));
        lines.push_back("    cd KVX && telvara WORD 4");
    } else {
        lines.push_back(message(msg::LAY_OUT_SUITE));
        lines.push_back("    telvara-config suite ~/relays --read-word LEER --full-word 1234");
        lines.push_back(message(msg::THEN_START));
        lines.push_back("    cd ~/relays/KVX && telvara 1234 4");
    }
    return lines;
}

void tell_older_data_files(char language) {
    os::DataFilesAge age = os::compare_data_files(".", os::installed_data_directory());
    if (!age.older) return;
    // The suite's own catalogue may be older than these messages: the installed one says them.
    text::MessageCatalog installed;
    const text::MessageCatalog& catalog =
        read_installed_catalog(language, installed) ? installed : text::program_catalog;
    auto message = [&catalog](int n) { return std::string(text::catalog_text(catalog, n)); };
    auto version = [&message](const std::vector<unsigned>& v) {
        return v.empty() ? message(msg::NO_VERSION) : os::version_text(v);
    };
    show_notice(message(msg::DATA_OLDER).c_str(),
                {message(msg::IN_SUITE) + version(age.suite), message(msg::INSTALLED) + version(age.installed),
                 message(msg::BRING_UP_TO_DATE), REFRESH_COMMAND});
}
