#pragma once
// What the chosen model offers: one entry per record of the model in the model database, in
// database order, and the counts of entries by menu kind.
#include <cstdint>
#include <vector>

#include "catalogue/records.h"

struct SelectionEntry {
    char group_code;  // first character of NOMBRE: code of a catalogue record
    char menu_kind;   // first character of TIPO: A settings, D measurements, I information, O command, C curve
    int16_t order;    // NORDEN: which of several matching information records (0 the first)
    char variant;     // first character of MSELEC: the catalogue record's variant
    uint8_t unused;   // 0
};
static_assert(sizeof(SelectionEntry) == 6);

struct MenuSelection {
    std::vector<SelectionEntry> entries;
    // Entries by menu kind, upper or lower case alike; other kinds are counted nowhere.
    uint16_t settings = 0;
    uint16_t measurements = 0;
    uint16_t information = 0;
    uint16_t commands = 0;
    uint16_t curves = 0;
};

// Counts the entries of `selection` by menu kind into its five counts.
void count_menu_kinds(MenuSelection& selection);

// The settings groups the model offers: for each entry of kind 'A' or 'a', in selection order,
// the first group record whose code and variant equal the entry's (entries without one are
// passed over). Settings files hold these groups in this order.
std::vector<GroupRecord*> offered_settings_groups(const MenuSelection& selection);
