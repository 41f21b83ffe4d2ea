/*
 * Keeps rows of on/off choices as form fields whose state is the caller's own 16-bit values,
 * reached through pointers that must outlive the form. The form takes a snapshot on entry, passes
 * each key to the editor, and draws it again when the key was used; a key answered with false goes
 * back to the form, which may move to another field. Because edits land in the values at once,
 * committing has no work to do, and a refused exit is undone by copying the snapshot back. Null
 * pointers are turned away before an editor is built.
 */
#include "kit/choices.h"

#include <algorithm>

namespace kit {
namespace {

// The range test comes before the narrowing to char: key code 345 would otherwise become 89, which
// is 'Y', and an extended key would count as an answer.
bool one_of(int key, const std::string& chars) {
    return key > 0 && key < 256 && chars.find(char(key)) != std::string::npos;
}

class ValuesEditor : public FieldEditor {
public:
    explicit ValuesEditor(std::vector<int16_t*> values) : values_(std::move(values)) {}
    void snapshot() override {
        saved_.clear();
        for (int16_t* v : values_) saved_.push_back(*v);
    }
    void revert() override {
        // Without a snapshot the sizes differ and the values stay as they are.
        if (saved_.size() == values_.size())
            for (size_t k = 0; k < values_.size(); ++k) *values_[k] = saved_[k];
        load();
    }
    // The values are edited in place: nothing waits to be converted.
    bool commit() override { return true; }

protected:
    std::vector<int16_t*> values_;
    std::vector<int16_t> saved_;
    int current_ = 0;
};

class YesNoList : public ValuesEditor {
public:
    // At least one row is shown; with none, move() would put top_ one past the current entry.
    YesNoList(std::vector<int16_t*> values, int visible, EntryMoved on_move)
        : ValuesEditor(std::move(values)), visible_(std::max(1, visible)), on_move_(std::move(on_move)) {}

    // The values are live: nothing to take in.
    void load() override {}
    void entered() override {
        current_ = 0;
        top_ = 0;
        if (on_move_) on_move_(current_);
    }

    void draw(WindowId w, int row, int col, const FormStyle& s) const override {
        char yes = s.yes_chars.empty() ? 'Y' : s.yes_chars[0];
        char no = s.no_chars.empty() ? 'N' : s.no_chars[0];
        for (int r = 0; r < visible_; ++r) {
            int k = top_ + r;
            // Rows beyond a short list are blanked.
            if (k < int(values_.size()))
                write_text(w, row + r, col, std::string(1, *values_[size_t(k)] ? yes : no), s.field_colour);
            else
                write_text(w, row + r, col, " ", s.blank_colour);
        }
    }

    void cursor(int row, int col, int& cr, int& cc) const override {
        cr = row + current_ - top_;
        cc = col;
    }

    // Indexes values_ without a test for emptiness, which define_yes_no_list has ruled out.
    bool key(int key, const FormStyle& s) override {
        int n = int(values_.size());
        int target = current_;
        switch (key) {
        case keys::UP:
            if (current_ == 0) return false;
            target = current_ - 1;
            break;
        case keys::DOWN:
            if (current_ == n - 1) return false;
            target = current_ + 1;
            break;
        case keys::PGUP: target = std::max(0, current_ - visible_); break;
        case keys::PGDN: target = std::min(n - 1, current_ + visible_); break;
        case keys::HOME: target = 0; break;
        case keys::END: target = n - 1; break;
        case ' ': *values_[size_t(current_)] = *values_[size_t(current_)] ? 0 : 1; return true;
        default:
            // A character found in both sets counts as yes. On the last entry the value changes
            // but the cursor stays, so on_move_ is not called.
            if (one_of(key, s.yes_chars) || one_of(key, s.no_chars)) {
                *values_[size_t(current_)] = one_of(key, s.yes_chars) ? 1 : 0;
                target = std::min(n - 1, current_ + 1);
                break;
            }
            return false;
        }
        move(target);
        return true;
    }

private:
    // Scrolls just far enough to show the target: with 8 rows and top_ 0, going to entry 8 makes
    // top_ 1. The callback runs after the scroll, and not when the entry is unchanged.
    void move(int target) {
        if (target == current_) return;
        current_ = target;
        if (current_ < top_) top_ = current_;
        if (current_ >= top_ + visible_) top_ = current_ - visible_ + 1;
        if (on_move_) on_move_(current_);
    }

    int visible_;
    EntryMoved on_move_;
    int top_ = 0;
};

class ButtonGroup : public ValuesEditor {
public:
    // The base class is initialised before the members, so pointers() reads the buttons before
    // they are moved from.
    ButtonGroup(ButtonMode mode, std::vector<Button> buttons)
        : ValuesEditor(pointers(buttons)), mode_(mode), buttons_(std::move(buttons)) {}

    void load() override {}
    void entered() override {
        current_ = 0;
        // If several values are set the cursor takes the first; if none is, it stays on button 0.
        if (mode_ == ButtonMode::OneOfEight)
            for (size_t k = 0; k < values_.size(); ++k)
                if (*values_[k]) {
                    current_ = int(k);
                    break;
                }
    }

    void draw(WindowId w, int, int, const FormStyle& s) const override {
        bool one = mode_ == ButtonMode::OneOfEight;
        for (size_t k = 0; k < buttons_.size(); ++k) {
            const Button& b = buttons_[k];
            // Each mark is three cells wide, so the label starts at col + 3 and the cursor sits on
            // the middle cell, col + 1.
            std::string mark = one ? (*b.value ? "(*)" : "( )") : (*b.value ? "[X]" : "[ ]");
            write_text(w, b.row, b.col, mark, s.field_colour);
            write_text(w, b.row, b.col + 3, " " + b.label, s.prompt_colour);
        }
    }

    void cursor(int row, int col, int& cr, int& cc) const override {
        // A group without buttons can be defined; the cursor then rests at the field's own place.
        if (buttons_.empty()) {
            cr = row;
            cc = col;
            return;
        }
        cr = buttons_[size_t(current_)].row;
        cc = buttons_[size_t(current_)].col + 1;
    }

    bool key(int key, const FormStyle&) override {
        int n = int(buttons_.size());
        if (n == 0) return false;
        switch (key) {
        case keys::UP:
        case keys::LEFT:
            // At the ends, Left and Right are used up without effect, while Up and Down go back to
            // the form.
            if (current_ == 0) return key == keys::LEFT;
            --current_;
            return true;
        case keys::DOWN:
        case keys::RIGHT:
            if (current_ == n - 1) return key == keys::RIGHT;
            ++current_;
            return true;
        case ' ':
            if (mode_ == ButtonMode::Independent)
                *values_[size_t(current_)] = *values_[size_t(current_)] ? 0 : 1;
            else
                choose();
            return true;
        case keys::ENTER:
            if (mode_ == ButtonMode::OneOfEight) choose();
            return false;  // the form goes on with Enter
        default: return false;
        }
    }

private:
    static std::vector<int16_t*> pointers(const std::vector<Button>& buttons) {
        std::vector<int16_t*> p;
        for (const Button& b : buttons) p.push_back(b.value);
        return p;
    }
    void choose() {
        // Writes every value, so a group that came with several set ends with exactly one.
        for (size_t k = 0; k < values_.size(); ++k) *values_[k] = int(k) == current_ ? 1 : 0;
    }

    ButtonMode mode_;
    std::vector<Button> buttons_;
};

}  // namespace

bool define_yes_no_list(Form& form, int index, int row, int col, std::vector<int16_t*> values, int visible,
                        EntryMoved on_move) {
    // An empty list is refused here because the editor needs a current entry at all times.
    if (values.empty() || std::find(values.begin(), values.end(), nullptr) != values.end()) return false;
    return form.install_field(index, row, col, "",
                              std::make_unique<YesNoList>(std::move(values), visible, std::move(on_move)));
}

bool define_button_group(Form& form, int index, ButtonMode mode, std::vector<Button> buttons) {
    for (const Button& b : buttons)
        if (!b.value) return false;
    // The first button's place stands for the field's; drawing uses each button's own.
    int row = buttons.empty() ? 0 : buttons[0].row, col = buttons.empty() ? 0 : buttons[0].col;
    return form.install_field(index, row, col, "", std::make_unique<ButtonGroup>(mode, std::move(buttons)));
}

}  // namespace kit
