#pragma once
// The settings form's two field callbacks: on entry the rule's range goes on the help line of
// the settings window (or the bit editor or option list opens); on exit the rule's validator
// decides whether the value stands.
#include <functional>
#include <vector>

#include "catalogue/records.h"
#include "kit/form.h"
#include "settings/rule_for_model.h"

// What the callbacks need of the settings form that runs them.
struct SettingsFormContext {
    kit::WindowId window = -1;                  // the settings window: the help line goes there
    const char* model = nullptr;                // the chosen model: it picks the rule variants
    char display_kind = 0;                      // 'C' a colour display
    std::vector<const ItemDescriptor*> items;   // the position table: field i shows items[i]
    std::vector<uint16_t*> byte_copies;         // kind 12: the field's 16-bit working copy
    std::vector<char*> texts;                   // kinds 13 and 14: the field's text
    // The dialogs that bit and option fields open on entry: 0 when a choice was confirmed, 1
    // when it was cancelled (the form then ends unaccepted).
    std::function<int(kit::Form&, int field)> edit_bits;      // kinds 5, 6, 10
    std::function<int(kit::Form&, int field)> choose_option;  // kind 15
};

// The context of the settings form being run (set by the form for the time of its run).
extern SettingsFormContext* settings_form_context;

// Field-entry callback: 0 to let the user edit the field, 1 when a dialog was abandoned.
int on_field_enter(kit::Form& form, int field);
// Field-exit callback: 1 the value stands, 0 it is refused.
int on_field_exit(kit::Form& form, int field);

// The five current rules: set on entry, used on the following exit.
struct CurrentRules {
    const void* real = nullptr;
    const void* long_rule = nullptr;
    const void* word = nullptr;
    const void* byte = nullptr;
    const void* text = nullptr;
};
extern CurrentRules current_rules;
