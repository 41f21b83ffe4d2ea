#pragma once
// The settings form: one field per item of a settings group, in the settings window, with the
// bit editor and the option list that bit and option fields open instead of being typed into.
// Values reach the group's storage block as the form goes (see edit_settings_group); nothing is
// sent to the relay or written to a file here.
#include <string>
#include <string_view>

#include "catalogue/records.h"
#include "catalogue/value_text.h"
#include "kit/form.h"
#include "settings/relay_copies.h"
#include "settings/screens/field_callbacks.h"

// Bytes of the slot that holds the text of a field's current option (kinds 6 and 15).
constexpr int OPTION_SLOT_SIZE = 50;

// Runs the settings form of `group` for the model named `model` (it picks the rule variants and
// stands on the window's top line); `display_kind` 'C' is a colour display. Returns 1 when the
// form was accepted, 0 when it was abandoned, ended by a cancelled dialog, or could not be built
// (after program message 498).
//
// Kinds 1, 2, 3 and 4 are edited in place and reach the storage block each time a field is
// left with a value the item's rule accepts (a number as the relay will hold it, see
// relay_value); kinds 5, 6, 10 and 15 as soon as their dialog is confirmed; kinds 12, 13 and 14
// only when the whole form is accepted. Esc leaves the form and keeps what already reached the
// storage block; the form's keys line says so.
//
// With `copies`, every field whose value differs from what the relay last held is marked with
// '*' in the cell before it, from the start and again each time a field is left; with `origins`,
// a value not known with '?' and one outside its rule with '#' (value_marks), and a line above
// the fields says what those two marks mean when there are any.
int edit_settings_group(GroupRecord& group, const char* model, char display_kind, const RelayCopies* copies = nullptr,
                        const ValueOrigins* origins = nullptr);

// The field-entry action of bit fields (kinds 5, 6 and 10): the bit editor for the item of the
// field, in the window "botones.win". 0 when a choice was confirmed (the byte is stored at once
// and the new text fed into the field) and when it was left with Esc (the value stays as it was,
// its text fed into the field, and the form goes on); 1 when memory ran out.
int edit_bits(const SettingsFormContext& context, kit::Form& form, int field);

// The field-entry action of option fields (kind 15): the pop-up list of the item's options.
// 0 when one was chosen (its number is stored in the value's first byte at once and its text fed
// into the field) and when the user escaped (the value stays, its text fed into the field, and
// the form goes on); 1 when the item has no options.
int choose_option(const SettingsFormContext& context, kit::Form& form, int field);

// The keystrokes that hand a dialog's result to its field, as if typed: the bits feeder clears
// the field, types the text and moves on with the next-field key (the Down arrow); the option
// feeder types the text and moves on with Ctrl+Right.
kit::KeyFeeder bits_feeder(std::string_view text);
kit::KeyFeeder option_feeder(std::string_view text);

// The text of a one-of-eight item's option as a form field shows it: cut two characters after
// the last non-blank character before the first '[' ("Very inverse [VI]" gives "Very inverse "),
// whole when it has no '['.
std::string option_field_text(std::string_view label);
// The same text as the bit editor hands it back: option_text_before_bracket (catalogue/value_text.h).

// The text a field shows for the current value of a kind-6 or kind-15 item: the label of the
// entry that belongs to it; empty for a one-of-eight value that is neither 0 nor a single bit
// and for an option number beyond the item's list.
std::string current_option_text(const ItemDescriptor& item);
