#pragma once
// Data-entry forms. A form has a fixed number of fields and of fixed prompts, each defined by
// its index; it runs in a window the screen opened (the form draws into it and leaves its last
// state there; the window stays the screen's). Rows and columns are the window's own.
//
// A field stands at a row and column: its prompt text is drawn there and the field's cells
// begin right after the prompt's last character. A field edits its storage in place: the text
// typed is converted into the storage when the field is left, before the field-exit callback
// runs, so the callback sees the new value. A value that cannot be converted (not a number, or a
// number that does not fit the field's type) is refused exactly like a value the exit callback
// refuses: the value the field had when it was entered is put back and the cursor stays.
//
// Keys (the defaults of form_style(); see FormStyle):
//   printable characters  type over the character under the cursor; the first one typed
//                          into a field just entered replaces its whole text (not in dates)
//   Backspace, Del         delete before / under the cursor
//   Left, Right, Home, End move within the field
//   0x000B                 clears the field
//   next-field key, Tab, Ctrl+Right      to the next field that is not protected
//   previous-field key, Shift+Tab        to the previous one
//   Enter                  to the next field; on the last one it accepts the form
//   F10, Ctrl+S            accept the form from any field (F10 alone is taken by the menus of
//                          several desktop terminals)
//   F1, and '?' where the field takes no '?'   shows the form's help (set_help)
//   Esc                    abandons the form (after a refused key: puts the old value back)
// The next-field keys on the last field and the previous-field keys on the first change nothing
// (no wrap); a field that the cursor does not leave is not entered again.
//
// Input is refused out loud, never changed silently: a character a field cannot take (a letter
// in a number, a second decimal point, a character past the field's width) is refused with the
// bell and handed to the refusal callback with the reason. A field that refused a character
// refuses every character after it (each with its own reason, or AfterRefusal) until an editing
// key (Backspace, Del, the clear-field key, a cursor key) takes the user back to the text; what
// remains of a mistyped value is never taken for the value meant ("1.99" in a two-digit field
// does not become 19, "20,5" in a whole-number field does not become 205). Meanwhile Esc puts
// the value the field had back and the cursor stays (a second Esc abandons the form), and the
// next- and previous-field keys put it back and move on; the keys that accept (Enter, F10,
// Ctrl+S) are refused. A value the field cannot convert or the exit callback refuses also rings
// the bell.
//
// Float fields take a printf picture for one floating-point conversion ("%.2f", "%6.3f", "%g";
// empty: "%.2f"); the value is shown with it, leading blanks removed, and with fewer decimals
// when the text would not fit the width. So a width-5 field with "%.2f" shows 15.00 and a
// width-6 field with "%.3f" shows 0.100. They take digits, a leading sign and one decimal
// point, typed as '.' or ',' (both stand for it, whatever the language). Integer fields take
// no picture: digits and a leading sign. Text fields take a picture of one character per cell:
// '9' a digit, 'A' a letter, anything else (such as 'X') any character; cells beyond the picture
// take any character. Date and time fields edit an 8-character text "dd/mm/yy" or "hh:mm:ss" in
// a buffer of at least 9 bytes: only digits are typed, the separators are stepped over.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/help_window.h"
#include "kit/screen.h"
#include "kit/window.h"

namespace kit {

// Ctrl+S: accepts a form, like F10.
constexpr int FORM_ACCEPT_KEY = 0x13;

// Results of Form::run.
constexpr int FORM_ACCEPTED = 0;
constexpr int FORM_ABANDONED = 1;  // Esc
constexpr int FORM_ENDED = 2;      // the field-entry callback gave 1

// The keys and look every form run uses. They stay as set for all the forms that follow.
struct FormStyle {
    int next_field_key = keys::DOWN;
    int previous_field_key = keys::UP;
    int prompt_colour = -1;  // -1: the window's output colour
    int field_colour = 24;
    // The form's third colour: the cells of a field that hold no character of its value.
    int blank_colour = 24;
    // The characters a yes/no entry accepts for yes and for no; each shows as its first one.
    std::string yes_chars = "Yy";
    std::string no_chars = "Nn";
};
FormStyle& form_style();

enum class FieldType { Float, Int16, Int32, Text, Char, Date, Time };

// A text buffer of `capacity` bytes; the form writes a terminator after the text when it fits.
struct TextBuffer {
    char* data;
    size_t capacity;
};
using FieldStorage = std::variant<float*, int16_t*, uint16_t*, int32_t*, TextBuffer>;

class Form;

// Why a field refused a key or its value.
enum class Refusal {
    WholeNumber,   // a character a whole-number field cannot take (digits and a leading sign)
    RealNumber,    // a character a real-number field cannot take (digits, a sign, the point)
    SecondPoint,   // a second decimal point in a real number
    Full,          // a character past the field's width
    Digit,         // a cell that takes a digit only (dates, times, a '9' of a picture)
    Letter,        // a cell that takes a letter only (an 'A' of a picture)
    Unreadable,    // what was typed is no value of the field's type (empty, a lone sign, too big)
    AfterRefusal,  // a character the field would take, typed after one it refused
};
struct Refused {
    Refusal why;
    int width;  // the field's width in characters
};

// The editing of one field, in the field's own cells. The form's typed fields and the yes/no
// lists and button groups are such editors.
class FieldEditor {
public:
    virtual ~FieldEditor() = default;
    // Copies the storage aside (the value the field had when it was entered).
    virtual void snapshot() = 0;
    // Puts the copied value back into the storage, then load().
    virtual void revert() = 0;
    // Takes the value from the storage into the editor (a typed field's cursor goes to its
    // start).
    virtual void load() = 0;
    // The cursor has come onto the field (after load()).
    virtual void entered() {}
    // Converts what was typed into the storage; false when it cannot be (storage unchanged).
    virtual bool commit() = 0;
    // Draws the field with its cells starting at window row/col.
    virtual void draw(WindowId w, int row, int col, const FormStyle& style) const = 0;
    // The window row and column of the cursor while the field is edited.
    virtual void cursor(int row, int col, int& cursor_row, int& cursor_col) const = 0;
    // A key while the field is edited; true when the field used it (the form then redraws it).
    // A key the field refuses counts as used, after refuse().
    virtual bool key(int key, const FormStyle& style) = 0;
    // The text the field shows (empty for editors that show no text of their own).
    virtual std::string text() const { return {}; }
    // Whether the text holds what is left of a mistyped value: a character was refused and no
    // editing key has come since.
    virtual bool holds_refused() const { return false; }
    // Whether printable character `key` would be typed into the field where the cursor stands
    // (the form otherwise gives '?' the meaning of the help key).
    virtual bool takes_character(int /*key*/) const { return false; }

    // The refusal recorded by the last key() or commit(), taken once.
    std::optional<Refused> take_refusal() {
        std::optional<Refused> r = refusal_;
        refusal_.reset();
        return r;
    }

protected:
    void refuse(Refused why) { refusal_ = why; }

private:
    std::optional<Refused> refusal_;
};

// A field's callbacks get the form and the field's index. Entry: 0 goes on, 1 ends the form
// unaccepted. Exit: 1 lets the value stand, 0 refuses it.
using FieldCallback = std::function<int(Form&, int field)>;
// Told of every key and every value a field refused (after the bell), with the reason; it
// says so to the user. A value the exit callback refuses is that callback's to explain.
using RefusalCallback = std::function<void(Form&, int field, const Refused&)>;
// A replaceable keystroke source: gives the next key, or none to hand the keyboard back.
using KeyFeeder = std::function<std::optional<int>()>;

// The calendar check of a date field's text: two digits, '/', two digits, '/', two digits; the
// month from 1 to 12, the day from 1 to the days of that month, 29 February only in a year
// divisible by 4. `month_first` says whether the month is the first number or the second.
bool valid_date_text(std::string_view text, bool month_first);
// The check of a time field's text: hours at most 23, tens of minutes and seconds at most 5.
bool valid_time_text(std::string_view text);

class Form {
public:
    Form(int fields, int prompts);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Defines field `index`. False when the index is out of range, the storage does not suit the
    // type (float* for Float; int16_t* or uint16_t* for Int16; int32_t* for Int32; a TextBuffer
    // for the others, of at least 9 bytes for Date and Time), or the width is not positive.
    bool define_field(int index, FieldType type, int row, int col, FieldStorage storage, std::string_view picture,
                      int width, std::string_view prompt);
    // Defines field `index` with an editor of its own (yes/no lists, button groups).
    bool install_field(int index, int row, int col, std::string_view prompt, std::unique_ptr<FieldEditor> editor);
    // A fixed text drawn with the form.
    bool define_prompt(int index, int row, int col, std::string_view text, int colour);
    // The cursor never stops on a protected field; a hidden one is not drawn either.
    bool protect_field(int index, bool hide = true);

    void on_field_enter(FieldCallback callback) { on_enter_ = std::move(callback); }
    void on_field_exit(FieldCallback callback) { on_exit_ = std::move(callback); }
    void on_refused(RefusalCallback callback) { on_refused_ = std::move(callback); }
    // What the help key shows (none: F1 does nothing and '?' is an ordinary character).
    void set_help(HelpCallback help) { help_ = std::move(help); }
    // The way on from a refused key, drawn at row/col over the form's texts while the field
    // holds it (Backspace corrects, Esc puts the old value back, the arrows put it back and
    // move); what it covered is drawn again when it goes.
    void set_refusal_hint(int row, int col, std::string_view text, int colour = -1) {
        hint_ = Prompt{bounded_place(row), bounded_place(col), std::string(text), colour, true};
    }

    // The form reads its keys from `feeder` until it gives none; then from the keyboard again.
    // A run that ends drops a feeder that is still pending.
    void set_key_source(KeyFeeder feeder) { feeder_ = std::move(feeder); }
    // Feeds these keys, one by one, as if typed.
    void feed(std::vector<int> keys);
    bool feeding() const { return bool(feeder_); }

    // Runs the form in `window`: FORM_ACCEPTED, FORM_ABANDONED or FORM_ENDED.
    int run(WindowId window);

    int field_count() const { return int(fields_.size()); }
    // The field being edited (-1 outside a run) and the window of the run.
    int current_field() const { return current_; }
    WindowId window() const { return window_; }
    // Draws field `index` again from its storage (for callbacks that change a value).
    void refresh_field(int index);
    // The text field `index` shows now (what was typed, while it is edited).
    std::string field_text(int index) const;
    // A one-character mark in the cell just before field `index` (the last cell of its
    // prompt), drawn over the prompt in the prompt colour; 0 takes it away.
    void set_mark(int index, char mark);
    char mark(int index) const;

private:
    struct Field {
        int row = 0, col = 0;
        std::string prompt;
        bool protect = true;  // an undefined slot is never reached
        bool hidden = true;
        char mark = 0;
        bool marked = false;  // a mark was ever set (a field without a prompt blanks its cell)
        std::unique_ptr<FieldEditor> editor;
    };
    struct Prompt {
        int row = 0, col = 0;
        std::string text;
        int colour = -1;
        bool defined = false;
    };

    bool reachable(int i) const;
    int next_reachable(int from, int direction) const;
    void draw_field(int i) const;
    void draw_all() const;
    void place_cursor() const;
    int next_key();
    bool asks_help(int key) const;            // F1, or a '?' the field would not take
    bool enter(int i);                        // false: the entry callback ended the form
    bool leave(int i);                        // false: the value was refused
    void refused(int i, const Refused& why);  // the bell, then the refusal callback
    bool holds_refused() const;               // the field being edited holds a refused key
    void show_refusal_hint();                 // the hint while it does, the form's texts after
    static int bounded_place(int v);

    std::vector<Field> fields_;
    std::vector<Prompt> prompts_;
    FieldCallback on_enter_, on_exit_;
    RefusalCallback on_refused_;
    HelpCallback help_;
    KeyFeeder feeder_;
    Prompt hint_;
    bool hint_shown_ = false;
    WindowId window_ = -1;
    int current_ = -1;
};

}  // namespace kit
