#pragma once
// The settings form's field callbacks: on entry the rule's range goes on the help line of the
// settings window (or the bit editor or option list opens); on exit the rule's validator
// decides whether the value stands, and a number that stands is taken to what the relay will
// hold of it; a key or a value refused is explained on the help line. They work on the context
// of the form that runs them, which they are bound to (install_field_callbacks).
#include <functional>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/rule_for_model.h"
#include "catalogue/value_origins.h"
#include "kit/form.h"
#include "settings/relay_copies.h"

// The current rule of each layout: set on a field's entry, used on the exit that follows.
struct CurrentRules {
    const void* real = nullptr;
    const void* long_rule = nullptr;
    const void* word = nullptr;
    const void* byte = nullptr;
    const void* text = nullptr;
};

// What the callbacks need of the settings form that runs them. It lives as long as the form's run.
struct SettingsFormContext {
    kit::WindowId window = -1;                 // the settings window: the help line goes there
    const char* model = nullptr;               // the chosen model: it picks the rule variants
    char display_kind = 0;                     // 'C' a colour display
    const GroupRecord* group = nullptr;        // the group edited: its converters and its marks
    const RelayCopies* copies = nullptr;       // what the relay last held; none: nothing is marked
    const ValueOrigins* origins = nullptr;     // what is known of the values; none: all of them
    std::vector<const ItemDescriptor*> items;  // the position table: field i shows items[i]
    std::vector<uint16_t*> byte_copies;        // kind 12: the field's 16-bit working copy
    std::vector<char*> texts;                  // kinds 13 and 14: the field's text
    // The dialogs that bit and option fields open on entry: 0 when a choice was confirmed, 1
    // when it was cancelled (the form then ends unaccepted).
    std::function<int(kit::Form&, int field)> edit_bits;      // kinds 5, 6, 10
    std::function<int(kit::Form&, int field)> choose_option;  // kind 15
    CurrentRules rules;
    // The note of the relay's step on the value just left: it stays on the help line, after
    // the range of the field entered next, until another field is entered.
    std::string step_note;
};

// Binds the callbacks below to `context` and installs them on `form`.
void install_field_callbacks(kit::Form& form, SettingsFormContext& context);

// Field-entry callback: 0 to let the user edit the field, 1 when a dialog was abandoned.
int on_field_enter(SettingsFormContext& context, kit::Form& form, int field);
// Field-exit callback: 1 the value stands, 0 it is refused (the reason is on the help line).
// A number that stands is replaced by what the relay will hold of it, with a note when the
// relay's step moved it; the marks are brought up to date.
int on_field_exit(SettingsFormContext& context, kit::Form& form, int field);
// A key or a value the form refused: what the field takes goes on the help line.
void on_field_refused(SettingsFormContext& context, kit::Form& form, int field, const kit::Refused& why);

// Marks with '*' every field whose value differs from what the relay last held (nothing without
// copies, or for a group the relay has no copy of).
void mark_differences(const SettingsFormContext& context, kit::Form& form);

// The text of a number as the help line gives the relay's step: the shortest decimal form of
// up to six significant digits ("0.5", "0.1", "1").
std::string step_text(double step);
