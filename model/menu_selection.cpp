/*
 * Sorts a model's entries by menu kind, either into five counts or into the list of its settings
 * groups; both go through the selection in order and change no entry.
 */
#include "model/menu_selection.h"

#include <cctype>

void count_menu_kinds(MenuSelection& s) {
    s.settings = s.measurements = s.information = s.commands = s.curves = 0;
    for (const SelectionEntry& e : s.entries) {
        // The cast matters: toupper is undefined for a negative char.
        switch (std::toupper(static_cast<unsigned char>(e.menu_kind))) {
        case 'A': ++s.settings; break;
        case 'D': ++s.measurements; break;
        case 'I': ++s.information; break;
        case 'O': ++s.commands; break;
        case 'C': ++s.curves; break;
        default: break;
        }
    }
}

// A group matched by two entries stands in the result twice.
std::vector<GroupRecord*> offered_settings_groups(const MenuSelection& selection) {
    std::vector<GroupRecord*> groups;
    for (const SelectionEntry& e : selection.entries)
        if (e.menu_kind == 'A' || e.menu_kind == 'a')
            if (GroupRecord* g = find_group(e.group_code, e.variant)) groups.push_back(g);
    return groups;
}
