#pragma once
// Fields of choices: a list of yes/no entries and a group of buttons. Each entry or button is
// bound to one 16-bit value, 1 or 0, that it edits in place (a form left unaccepted leaves the
// values as the user set them; the screen decides whether to use them). Both are fields of a
// Form (kit/form.h) and run with it.
#include <functional>
#include <string>
#include <vector>

#include "kit/form.h"

namespace kit {

// Called with the entry's index whenever the cursor comes onto an entry of a yes/no list
// (also when the cursor enters the list).
using EntryMoved = std::function<void(int entry)>;

constexpr int YES_NO_VISIBLE = 8;

// Field `index` of `form`: a column of yes/no entries at window row/col, `visible` at a time
// (the column scrolls to keep the cursor's entry shown). Each entry shows the first of
// form_style().yes_chars or no_chars. Keys: Up and Down (PgUp, PgDn, Home, End) move between the
// entries; a character of yes_chars sets the entry to 1 and one of no_chars to 0, and the cursor
// goes on to the next entry; Space turns the entry over. Up on the first entry and Down on the
// last are the form's (to the previous or next field). False for an empty list, a null value,
// or a bad index.
bool define_yes_no_list(Form& form, int index, int row, int col, std::vector<int16_t*> values,
                        int visible = YES_NO_VISIBLE, EntryMoved on_move = {});

enum class ButtonMode {
    Independent,  // each button on or off by itself
    OneOfEight,   // choosing a button sets it to 1 and every other to 0
};

struct Button {
    int row = 0;
    int col = 0;
    std::string label;
    int16_t* value = nullptr;
};

// Field `index` of `form`: a group of buttons, each drawn at its own window row and column as
// "[X] label" / "[ ] label" (independent) or "(*) label" / "( ) label" (one of eight).
// Keys: Up, Down, Left and Right move between the buttons in the order given; Space turns an
// independent button over and chooses a one-of-eight button; Enter on a one-of-eight group
// chooses the button under the cursor before the form takes the key (so Enter on the last
// field accepts that choice). The cursor starts on the chosen button of a one-of-eight group.
// False for a null value or a bad index.
bool define_button_group(Form& form, int index, ButtonMode mode, std::vector<Button> buttons);

}  // namespace kit
