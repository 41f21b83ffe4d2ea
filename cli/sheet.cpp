// sheet: the settings of a relay or a settings file as a record to sign: a self-contained HTML
// page (or plain text, for a terminal or the suite's printer) with the relay's identification,
// model, line and time of reading, every group's items with value, unit and rule (values outside
// their rule marked), the curve when a curve file is named, the relay's last writes from the
// journal, and the fields for who set and who checked the settings.
#include <cstdio>
#include <cstring>

#include "catalogue/rule_for_model.h"
#include "catalogue/value_check.h"
#include "catalogue/value_text.h"
#include "cli/commands.h"
#include "curves/curve_file.h"
#include "curves/curve_plot.h"
#include "curves/curve_plot_svg.h"
#include "message_names.h"
#include "os/data_file.h"
#include "os/printer.h"
#include "protocol/line_description.h"
#include "settings/relay_copies.h"
#include "settings/relay_journal.h"
#include "text/catalog.h"
#include "text/cp437.h"

namespace cli {

namespace {

// The writes of the journal a sheet lists.
constexpr size_t SHEET_WRITES = 10;

// One item of a group as the sheet shows it.
struct SheetItem {
    // All of these are plain UTF-8 text with no HTML escaping: sheet_html escapes them as it
    // writes, while sheet_text uses them as they are.
    std::string label, value, unit, rule;
    std::string fault;  // why the value is outside its rule; empty when it stands
};
struct SheetGroup {
    std::string title;
    std::vector<SheetItem> items;
};
struct Sheet {
    // The rows come out in the order they were pushed, so the order of the push_back calls in
    // relay_for_sheet, file_for_sheet and run_sheet is the order on paper.
    std::vector<std::pair<std::string, std::string>> head;  // label, value
    std::vector<SheetGroup> groups;
    std::string curve_svg;  // the plot, without its XML declaration
    std::vector<journal::Write> writes;
    // Must be filled before `writes` and live as long as they do, since both renderers follow each
    // write's `opening` into it.
    journal::Reading reading;  // what `writes` point into
};

// The rule column in UTF-8. Options and one-of-eight items list their choices from the item's own
// table, joined by " | "; any other item, or one without a table, gets the range text of `rule`,
// which only that last return uses.
std::string rule_text(const ItemDescriptor& item, const void* rule) {
    if ((item.kind & KIND_MASK) == KIND_OPTION && item.rule) {
        const OptionEntry* options = static_cast<const OptionEntry*>(item.rule);
        std::string list;
        for (int k = 0; k < option_list_length(options); ++k)
            list += (k ? " | " : "") + cp437_text(text::device_text(options[k].label));
        // Without the blanks the catalogue pads them with.
        std::string out;
        // A blank is kept only after a character that is not a blank, so leading blanks go and
        // runs shrink to one. Labels " ON " and " OFF" join to " ON  |  OFF" and come out as "ON |
        // OFF". At most one trailing blank is then left to drop.
        for (size_t i = 0; i < list.size(); ++i)
            if (!(list[i] == ' ' && (out.empty() || out.back() == ' '))) out += list[i];
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    if ((item.kind & KIND_MASK) == KIND_ONE_OF_EIGHT && item.rule) {
        const OptionEntry* options = static_cast<const OptionEntry*>(item.rule);
        // The eight entries are walked from index 7 down to 0, and those without a label are
        // skipped. The separator therefore depends on whether the list is still empty, not on the
        // index: with labels at 6 and 2 only, the result is entry 6, " | ", entry 2.
        std::string list;
        for (int k = 7; k >= 0; --k)
            if (options[k].label)
                list += (list.empty() ? "" : " | ") +
                        cp437_text(option_text(KIND_ONE_OF_EIGHT, options[k], ValueLayout::list));
        return list;
    }
    return cp437_text(rule_range_text(item, rule));
}

// Gathers all that the two renderers need, so that they only format. A curve file that cannot be
// read or parsed throws Failure here, before any output is written. With `relay` 0 the list of
// writes stays empty and the sheet says there are none.
Sheet sheet_of(const Environment& env, const SettingsDocument& doc,
               const std::vector<std::pair<std::string, std::string>>& head, int relay, const std::string& curve,
               const std::string& device) {
    Sheet s;
    s.head = head;
    // `groups` and `blocks` run in parallel: one index serves both, and they must have the same
    // length.
    for (size_t g = 0; g < doc.groups.size(); ++g) {
        const GroupRecord& group = *doc.groups[g];
        // A group without bytes has no values to show, so it gets no heading either.
        if (doc.blocks[g].empty()) continue;
        SheetGroup sg;
        sg.title = device_message(group.title) + " (" + std::string(1, group.code) + ")";
        // The values outside their rule, as a write would find them.
        std::vector<RuleFault> faults = check_group_rules(group, doc.model.c_str(), doc.blocks[g]);
        // `i` is the index in the catalogue and not a count of the items shown, because the faults
        // below are matched to items by that index.
        for (size_t i = 0; i < group.item_count; ++i) {
            if (!item_shown(group, i)) continue;
            const ItemDescriptor& item = group.items[i];
            ItemText t = item_text(group, i, doc.blocks[g]);
            // The fields are filled by position, and the order differs from ItemText: value comes
            // before unit here. All are strings, so a swap would still compile. The rule is looked
            // up for the document's model, the same one the fault check used.
            SheetItem it{t.label, t.text, t.unit, rule_text(item, rule_for_model(item, doc.model.c_str())), {}};
            // A value outside its rule is shown as the file holds it, never as a wrapped number.
            for (const RuleFault& f : faults)
                if (f.item == i) {
                    it.value = cp437_text(rule_fault_value(f, doc.model.c_str(), doc.blocks[g]));
                    it.fault = cp437_text(rule_fault_text(f, doc.model.c_str(), doc.blocks[g]));
                }
            sg.items.push_back(std::move(it));
        }
        s.groups.push_back(std::move(sg));
    }
    if (!curve.empty()) {
        // The file is opened by its resolved path, but the messages name it as the user typed it.
        std::string path = user_path(env, curve);
        os::FileBytes file = os::read_data_file(path, CURVE_FILE_MAX);
        if (!file.ok())
            throw Failure{EXIT_FILE, shown(curve) + ": " + os::file_fault_text(file.fault, file.system_error)};
        Curves curves;
        // The header is read first, and the samples go into the same Curves only if it was good.
        // `read` holds the first result that is not ok, so one test below reports a failure of
        // either step.
        CurveRead read = read_curve_header(curves, file.bytes.data(), file.bytes.size());
        if (read == CurveRead::ok)
            read = read_curve_samples(curves, file.bytes.data(), file.bytes.size(), CURVE_TABLE_SIZE);
        if (read != CurveRead::ok) throw Failure{EXIT_FILE, shown(curve) + ": " + curve_read_text(read)};
        s.curve_svg = curve_plot_svg(curve_plot_of(curves, 60), 640, 448);
        // Inside the page it needs neither its XML declaration nor its name space.
        if (s.curve_svg.rfind("<?xml", 0) == 0) s.curve_svg.erase(0, s.curve_svg.find("?>") + 2);
        // An HTML parser puts an inline svg element in the right name space by itself. The search
        // text starts with a blank so that the attribute goes together with its separator and the
        // remaining attributes stay one blank apart.
        const std::string space = " xmlns=\"http://www.w3.org/2000/svg\"";
        if (size_t at = s.curve_svg.find(space); at != std::string::npos) s.curve_svg.erase(at, space.size());
    }
    // Stored in the sheet before the writes are picked, because they refer to this copy and not to
    // a local one.
    s.reading = journal::read_journal(journal::journal_directory(env.suite_dir));
    if (relay > 0) {
        std::vector<journal::Write> all = journal::journal_writes(s.reading, relay, {}, device);
        // Keeps the tail of the list in its order: of 14 writes, those at positions 4 to 13. The
        // size test is needed because end() minus 10 would lie before the start of a shorter list.
        s.writes.assign(all.size() > SHEET_WRITES ? all.end() - SHEET_WRITES : all.begin(), all.end());
    }
    return s;
}

// Escapes text for element content and double-quoted attributes. Each input character is looked at
// once, so the ampersand of an entity just written is not escaped again. Bytes of multi-byte UTF-8
// characters never equal these ASCII characters and pass through unchanged.
std::string html_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A write may have no outcome recorded; it then shows its status alone, without a result after the
// dash.
std::string write_summary(const journal::Write& w) {
    std::string s = journal_status_text(w.outcome);
    if (w.outcome) s += " - " + w.outcome->result;
    return s;
}

// Builds the page as one string with its style sheet and plot inside, so it needs no other file.
// Every text from the sheet must pass through html_text; only the plot goes in raw, as it is
// markup itself.
std::string sheet_html(const Sheet& s) {
    // The page's language is told from the translated title: "Settings sheet" gives "en" and any
    // other wording "es". A change to the English title in the catalogue must be made here too, or
    // English pages will be declared Spanish.
    std::string h =
        "<!DOCTYPE html>\n<html lang=\"" + std::string(message(msg::SHEET) == "Settings sheet" ? "en" : "es") +
        "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + html_text(message(msg::SHEET)) + "</title>\n<style>\n";
    // In print the first group shares the page with the head, as only a group directly after
    // another group breaks; the curve, the writes and the signatures each start a new page. The
    // table-header-group rule repeats the column titles on every page a long table runs over.
    h += "@page { margin: 14mm 12mm; }\n"
         "body { font-family: 'DejaVu Sans', Arial, sans-serif; font-size: 10pt; color: #000; margin: 0 auto; "
         "max-width: 190mm; }\n"
         "h1 { font-size: 16pt; margin: 0 0 4mm; } h2 { font-size: 12pt; margin: 5mm 0 2mm; }\n"
         "table { border-collapse: collapse; width: 100%; margin-bottom: 3mm; }\n"
         "th, td { border: 1px solid #555; padding: 1.5mm 2mm; text-align: left; vertical-align: top; overflow-wrap: "
         "break-word; }\n"
         "table.items { table-layout: fixed; }\n"
         ".mark.why { display: block; font-size: 8.5pt; }\n"
         "th { background: #e8e8e8; }\n"
         "table.head th { width: 32mm; white-space: nowrap; }\n"
         "thead { display: table-header-group; }\n"
         "tr { break-inside: avoid; page-break-inside: avoid; }\n"
         "td.value { font-family: 'DejaVu Sans Mono', monospace; }\n"
         "tr.outside td { background: #fde0e0; font-weight: bold; }\n"
         ".mark { color: #a00000; font-weight: bold; }\n"
         "section { break-inside: auto; }\n"
         "section.group + section.group, section.curve, section.writes, section.signatures { break-before: page; "
         "page-break-before: always; }\n"
         "svg { width: 100%; height: auto; max-height: 120mm; }\n"
         "table.sign td { height: 12mm; }\n"
         "@media screen { body { padding: 8mm; } }\n"
         "</style>\n</head>\n<body>\n";
    h += "<h1>" + html_text(message(msg::SHEET)) + "</h1>\n<table class=\"head\">\n";
    for (const auto& [label, value] : s.head)
        h += "<tr><th>" + html_text(label) + "</th><td>" + html_text(value) + "</td></tr>\n";
    h += "</table>\n<p class=\"legend\"><span class=\"mark\">!</span> " + html_text(message(msg::SHEET_LEGEND)) +
         "</p>\n";
    for (const SheetGroup& g : s.groups) {
        // The widths add up to 100%, and with the fixed table layout they make the columns line up
        // from group to group. The four titles must keep the order of the cells written for each
        // item below.
        h += "<section class=\"group\">\n<h2>" + html_text(g.title) +
             "</h2>\n<table class=\"items\">\n<colgroup><col style=\"width: 34%\"><col style=\"width: 24%\">"
             "<col style=\"width: 10%\"><col style=\"width: 32%\"></colgroup>\n<thead><tr><th>" +
             html_text(message(msg::SHEET_SETTING)) + "</th><th>" + html_text(message(msg::SHEET_VALUE)) + "</th><th>" +
             html_text(message(msg::SHEET_UNIT)) + "</th><th>" + html_text(message(msg::SHEET_RULE)) +
             "</th></tr></thead>\n<tbody>\n";
        for (const SheetItem& it : g.items) {
            h += it.fault.empty() ? "<tr>" : "<tr class=\"outside\">";
            // The value cell is left open here so that the mark and the reason can follow the
            // value inside it; the first tag after the fault test closes it.
            h += "<td>" + html_text(it.label) + "</td><td class=\"value\">" + html_text(it.value);
            if (!it.fault.empty())
                h += " <span class=\"mark\">! " + html_text(message(msg::SHEET_OUTSIDE)) +
                     "</span><span class=\"mark why\">" + html_text(it.fault) + "</span>";
            h += "</td><td>" + html_text(it.unit) + "</td><td>" + html_text(it.rule) + "</td></tr>\n";
        }
        h += "</tbody>\n</table>\n</section>\n";
    }
    // The section is left out when no curve was named, whereas the writes and signatures sections
    // are always present.
    if (!s.curve_svg.empty())
        h += "<section class=\"curve\">\n<h2>" + html_text(message(msg::SHEET_CURVE)) + "</h2>\n" + s.curve_svg +
             "\n</section>\n";
    h += "<section class=\"writes\">\n<h2>" + html_text(message(msg::SHEET_LAST_WRITES)) + "</h2>\n";
    if (s.writes.empty()) {
        h += "<p>" + html_text(message(msg::JOURNAL_NONE)) + "</p>\n";
    } else {
        h += "<table>\n<thead><tr><th>" + html_text(message(msg::SHEET_TIME)) + "</th><th>" +
             html_text(message(msg::SHEET_BY)) + "</th><th>" + html_text(message(msg::SHEET_GROUP)) + "</th><th>" +
             html_text(message(msg::SHEET_STATUS)) + "</th></tr></thead>\n<tbody>\n";
        for (const journal::Write& w : s.writes) {
            // Number, time, user, program and group title come from the entry that opened the
            // write; only the status column depends on its outcome.
            const journal::Entry& e = *w.opening;
            h += "<tr><td>#" + std::to_string(e.seq) + " " + html_text(e.time) + "</td><td>" +
                 html_text(e.user + "@" + e.host) + "<br>" + html_text(e.program + " " + e.version) + "</td><td>" +
                 html_text(e.title) + "</td><td>" + html_text(write_summary(w)) + "</td></tr>\n";
        }
        h += "</tbody>\n</table>\n";
    }
    h += "</section>\n<section class=\"signatures\">\n<table class=\"sign\">\n<thead><tr><th></th><th>" +
         html_text(message(msg::SHEET_SIGNATURE)) + "</th><th>" + html_text(message(msg::SHEET_DATE)) +
         "</th></tr></thead>\n<tbody>\n";
    for (int who : {msg::SHEET_SET_BY, msg::SHEET_CHECKED_BY})
        h += "<tr><th>" + html_text(message(who)) + "</th><td></td><td></td></tr>\n";
    h += "</tbody>\n</table>\n</section>\n</body>\n</html>\n";
    return h;
}

// The same content order as the page, in UTF-8 with bare "\n" line ends, which printer_bytes
// relies on. With `pages` every group, the first included, and the list of writes start after a
// form feed; otherwise a blank line separates them.
std::string sheet_text(const Sheet& s, bool pages) {
    const std::string page_break = pages ? "\f" : "\n";
    std::string t = message(msg::SHEET) + "\n\n";
    for (const auto& [label, value] : s.head) t += label + ": " + value + "\n";
    t += "! " + message(msg::SHEET_LEGEND) + "\n";
    for (const SheetGroup& g : s.groups) {
        t += page_break + "\n" + g.title + "\n";
        for (const SheetItem& it : g.items) {
            // One line per item, with the empty parts left out: "  P.1 Ground pickup: 0 x0.1 A",
            // then the mark with its reason if there is a fault, then the rule in square brackets.
            t += "  " + it.label + ": " + it.value + (it.unit.empty() ? "" : " " + it.unit);
            if (!it.fault.empty()) t += "  ! " + message(msg::SHEET_OUTSIDE) + ": " + it.fault;
            if (!it.rule.empty()) t += "  [" + message(msg::SHEET_RULE) + ": " + it.rule + "]";
            t += "\n";
        }
    }
    t += page_break + "\n" + message(msg::SHEET_LAST_WRITES) + "\n";
    if (s.writes.empty()) t += "  " + message(msg::JOURNAL_NONE) + "\n";
    for (const journal::Write& w : s.writes) {
        const journal::Entry& e = *w.opening;
        t += "  #" + std::to_string(e.seq) + " " + e.time + " " + e.user + "@" + e.host + " " + e.title + ": " +
             write_summary(w) + "\n";
    }
    t += "\n";
    for (int who : {msg::SHEET_SET_BY, msg::SHEET_CHECKED_BY})
        t += message(who) + ": ______________________   " + message(msg::SHEET_DATE) + ": ____________\n\n";
    return t;
}

// The text as the printer takes it: code page 437 and "\r\n" line ends.
std::string printer_bytes(const std::string& utf8) {
    // Converted first, so that the loop sees one byte per character. A carriage return is put
    // before every "\n", so the input must not already hold "\r\n"; form feeds between pages pass
    // through.
    std::string cp = text::utf8_to_cp437(utf8), out;
    for (char c : cp) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    // The closing form feed ejects the last page, which sheet_text does not end with one.
    return out + "\f";
}

using SheetHead = std::vector<std::pair<std::string, std::string>>;  // label, value

// The relay's settings read for a sheet, with the head that names the relay and its line.
SettingsDocument relay_for_sheet(RelaySession& session, Environment& env, const CommonOptions& common,
                                 SheetHead& head) {
    // Opening comes first: the relay number, model and journal line used below are read from the
    // opened session.
    open_session(session, env, common);
    SettingsDocument doc = read_settings_from_relay(session, {});
    // A sheet is signed for what the relay holds: a value its reply left out is none to show.
    refuse_incomplete_read(doc);
    const JournalLine& line = session.journal->line;
    head.push_back({message(msg::SHEET_RELAY), std::to_string(session.relay_number)});
    head.push_back({message(msg::SHEET_MODEL), shown(session.model)});
    head.push_back({message(msg::SHEET_IDENTIFICATION), shown(line.identification)});
    // The line was opened: its speed is known.
    head.push_back({message(msg::SHEET_LINE), shown(line_name(line.port, line.device, line.speed))});
    head.push_back({message(msg::SHEET_SOURCE), message(msg::SHEET_FROM_RELAY)});
    return doc;
}

// A settings file read for a sheet, with the head that names it by its path and digest.
SettingsDocument file_for_sheet(const Environment& env, const std::string& file, int relay, SheetHead& head) {
    // The resolved path is what gets read; the name as typed is passed along for messages.
    SettingsDocument doc = load_settings(env, user_path(env, file), file);
    // A settings file does not say which relay it belongs to, so the number appears only when the
    // user gave one.
    if (relay) head.push_back({message(msg::SHEET_RELAY), std::to_string(relay)});
    head.push_back({message(msg::SHEET_MODEL), shown(doc.model)});
    // The digest is taken from the file itself, so a signed sheet can later be matched to the
    // exact bytes it describes.
    head.push_back({message(msg::SHEET_SOURCE),
                    shown(user_path(env, file)) + " sha256 " + journal::file_sha256(user_path(env, file))});
    return doc;
}

}  // namespace

// Reads the document from one source, gathers the sheet, then prints it or writes it out. Failures
// are thrown as Failure; the only value returned is EXIT_DONE.
int run_sheet(Environment& env, const CommonOptions& common, const SheetOptions& o) {
    SheetHead head;
    // Declared here and not in relay_for_sheet because its journal line is still needed after the
    // read. It is opened only when no file is named.
    RelaySession session;
    int relay = common.relay > 0 ? common.relay : 0;
    // Only the chosen branch runs, and it fills `head` as well, so the time of reading pushed next
    // always follows the rows that name the source.
    SettingsDocument doc =
        o.file.empty() ? relay_for_sheet(session, env, common, head) : file_for_sheet(env, o.file, relay, head);
    head.push_back({message(msg::SHEET_READ_AT), doc.read_at});
    // The journal's writes of the relay read are those of its line, not those of relay N elsewhere.
    std::string device = o.file.empty() ? session.journal->line.device : "";
    // A number given by the user wins over the document's. For a file without --relay both are 0,
    // so no writes are listed.
    Sheet sheet = sheet_of(env, doc, head, relay ? relay : doc.relay, o.curve, device);
    // Printing always uses the paged text form and returns before put_output, so --format and
    // --out have no effect with it.
    if (o.print) {
        os::PrintResult printed = os::printer().print(printer_bytes(sheet_text(sheet, true)), {});
        if (printed != os::PrintResult::printed) throw Failure{EXIT_FILE, message(msg::PRINTER_NOT_READY)};
        return EXIT_DONE;
    }
    put_output(env, o.out, o.format == "text" ? sheet_text(sheet, false) : sheet_html(sheet));
    return EXIT_DONE;
}

// The options are shared because the parser fills them and the callback reads them after this
// function has returned; the lambda's copy keeps them alive. `common` is held by reference and
// must outlive the parser's run.
void add_sheet(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<SheetOptions>();
    CLI::App* sub = app.add_subcommand(
        "sheet", "a settings sheet to sign: the settings of a file or of the relay (--relay N) as HTML or text");
    sub->add_option("file", options->file, "the settings file (.AJS); without it the relay of --relay is read");
    sub->add_option("--curve", options->curve, "a curve file (.CRV) whose curve the sheet plots");
    sub->add_option("--format", options->format, "html or text")->check(formats({"html", "text"}));
    sub->add_option("--out", options->out, "the file to write (default: standard output)");
    sub->add_flag("--print", options->print, "send the text sheet to the suite's printer");
    run_when_chosen(sub, run, [&common, options](Environment& env) { return run_sheet(env, common, *options); });
}

}  // namespace cli
