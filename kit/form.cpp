/*
 * Runs a data-entry form in a window: it moves the cursor between fields, edits each value as text
 * and writes it to the caller's storage when the field is left. Entering a field takes a snapshot,
 * lets the entry callback act and loads the text; leaving commits the text, asks the exit
 * callback, and puts the snapshot back if either refuses. Keys go to Escape, help and accept
 * first, then to the field's editor, and those it does not use may move between fields. Window and
 * current field are set only during a run, and several methods test them to know whether one is
 * going on.
 */
#include "kit/form.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kit {

// One style shared by every form; it is handed out by reference, so a change made during a run
// shows at the next drawing.
FormStyle& form_style() {
    static FormStyle style;
    return style;
}

namespace {

// Field and prompt places come from catalogues, where any number may stand: they are kept far
// beyond any window and far from the limits of an int, so that a field's cells after its prompt
// can be counted without overflow. What lies outside the window is clipped when drawn.
constexpr int POSITION_LIMIT = 1 << 20;
int bounded(int v) { return std::clamp(v, -POSITION_LIMIT, POSITION_LIMIT); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Every byte from 0x80 up passes as a letter, so accented characters fit an 'A' place, but so do
// the drawing characters of the code page.
bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }
bool printable(int key) { return key >= 32 && key <= 255 && key != 127; }
// The keys that take the user back to a field's text after a refused character: from them on
// the field takes characters again.
bool editing_key(int key) {
    return key == keys::BACKSPACE || key == keys::DEL || key == keys::LEFT || key == keys::RIGHT || key == keys::HOME ||
           key == keys::END || key == keys::CLEAR_FIELD;
}

// Checks a float picture: one conversion of the form %[flags][width][.precision]f|e|g and
// nothing else, so that a picture can never make the formatting read what was not handed in.
// Gives the precision (-1: the conversion's default) through `precision`.
bool float_picture(std::string_view p, int& precision, char& conversion, std::string& flags, int& min_width) {
    // The parts are read strictly in the order flags, width, precision, conversion; the outputs
    // may be partly filled when this returns false, so the caller resets them.
    if (p.size() < 2 || p[0] != '%') return false;
    size_t i = 1;
    flags.clear();
    while (i < p.size() && std::strchr("-+ 0#", p[i])) flags.push_back(p[i++]);
    // Counting stops at 100 so that a long row of digits cannot overflow the int. "%100f" gets as
    // far as the final test and is refused there; 99 is the widest accepted.
    min_width = 0;
    while (i < p.size() && is_digit(p[i]) && min_width < 100) min_width = min_width * 10 + (p[i++] - '0');
    precision = -1;
    if (i < p.size() && p[i] == '.') {
        ++i;
        precision = 0;
        while (i < p.size() && is_digit(p[i]) && precision < 100) precision = precision * 10 + (p[i++] - '0');
    }
    if (i + 1 != p.size() || !std::strchr("fFeEgG", p[i])) return false;
    conversion = p[i];
    return min_width < 100 && precision < 100;
}

// Gives the value as text without leading blanks, with two decimals when the picture is not
// acceptable. Decimals are dropped until it fits: 1234.567 under "%.3f" in 6 cells goes through
// 1234.57 to 1234.6.
std::string format_float(float value, std::string_view picture, int width) {
    int precision = 2, min_width = 0;
    char conversion = 'f';
    std::string flags;
    if (!float_picture(picture, precision, conversion, flags, min_width)) {
        precision = 2;
        conversion = 'f';
        flags.clear();
        min_width = 0;
    }
    auto make = [&](int prec) {
        // A width of 0 is left out, since a written 0 would be read as the zero-padding flag.
        std::string fmt = "%" + flags + (min_width ? std::to_string(min_width) : "");
        if (prec >= 0) fmt += "." + std::to_string(prec);
        fmt.push_back(conversion);
        // The longest plain result is a sign, 39 digits, the point and 99 decimals, 140
        // characters, which fits with the terminator.
        char buf[160];
        std::snprintf(buf, sizeof buf, fmt.c_str(), double(value));
        std::string s(buf);
        s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
        return s;
    };
    std::string s = make(precision);
    // Fewer decimals rather than a cut number when the value is wider than the field.
    for (int prec = (precision < 0 ? 6 : precision) - 1; int(s.size()) > width && prec >= 0; --prec) s = make(prec);
    return s;
}

// The typed fields.
class TextEditor : public FieldEditor {
public:
    // Edits a copy of the value as text and touches the storage only in commit() and revert(). The
    // type must match the alternative held in the storage, as define_field checks, or std::get
    // would throw.
    TextEditor(FieldType type, FieldStorage storage, std::string_view picture, int width)
        : type_(type), storage_(storage), picture_(picture), width_(width) {}

    // Keeps the raw bytes, for a buffer its whole capacity, so that revert() also restores what
    // stood after the terminator and a float comes back bit for bit.
    void snapshot() override {
        saved_.clear();
        std::visit(
            [&](auto p) {
                using T = decltype(p);
                if constexpr (std::is_same_v<T, TextBuffer>)
                    saved_.assign(p.data, p.data + p.capacity);
                else
                    saved_.assign(reinterpret_cast<char*>(p), reinterpret_cast<char*>(p) + sizeof(*p));
            },
            storage_);
    }

    void revert() override {
        std::visit(
            [&](auto p) {
                using T = decltype(p);
                if constexpr (std::is_same_v<T, TextBuffer>) {
                    // The size test skips the copy when no snapshot was taken; the text is then
                    // simply loaded again.
                    if (saved_.size() == p.capacity) std::memcpy(p.data, saved_.data(), p.capacity);
                } else if (saved_.size() == sizeof(*p)) {
                    std::memcpy(p, saved_.data(), sizeof(*p));
                }
            },
            storage_);
        load();
    }

    // Besides refreshing the text, this puts the cursor at the start, makes the next character
    // replace the whole value and forgets any refusal.
    void load() override {
        pos_ = 0;
        fresh_ = true;
        pending_.reset();
        switch (type_) {
        case FieldType::Float: text_ = format_float(*std::get<float*>(storage_), picture_, width_); break;
        case FieldType::Int16:
            if (auto p = std::get_if<int16_t*>(&storage_))
                text_ = std::to_string(**p);
            else
                text_ = std::to_string(*std::get<uint16_t*>(storage_));
            break;
        case FieldType::Int32: text_ = std::to_string(*std::get<int32_t*>(storage_)); break;
        case FieldType::Text:
        case FieldType::Char:
        case FieldType::Date:
        case FieldType::Time: {
            TextBuffer b = std::get<TextBuffer>(storage_);
            // The buffer may be full and without a terminator, so the search stops at its
            // capacity.
            text_.assign(b.data, strnlen(b.data, b.capacity));
            if (dated()) {
                // Dates and times are edited in exactly 8 cells. An empty buffer becomes blanks
                // with separators at places 2 and 5; a character already standing there is kept.
                text_.resize(8, ' ');
                for (int k : {2, 5})
                    if (text_[size_t(k)] == ' ') text_[size_t(k)] = separator();
            }
            break;
        }
        }
        if (int(text_.size()) > width_) text_.resize(size_t(width_));
    }

    // Each value is checked completely before it is stored, so a false result leaves the storage
    // untouched and a reason waiting for take_refusal().
    bool commit() override {
        // A field that refused a character holds what is left of a mistyped value.
        if (pending_) {
            refuse({*pending_, width_});
            return false;
        }
        auto unreadable = [&] {
            refuse({Refusal::Unreadable, width_});
            return false;
        };
        switch (type_) {
        case FieldType::Float: {
            double v;
            // The range is tested as a double, because converting one beyond float's range is
            // undefined. A 4 followed by 38 zeros is refused here.
            if (!parse_real(v) || std::fabs(v) > double(FLT_MAX)) return unreadable();
            *std::get<float*>(storage_) = float(v);
            return true;
        }
        case FieldType::Int16: {
            long long v;
            // The same field type serves signed and unsigned storage with different bounds: 40000
            // and 65535 are accepted only by the unsigned one, -1 only by the signed one.
            if (auto p = std::get_if<int16_t*>(&storage_)) {
                if (!parse_integer(v) || v < INT16_MIN || v > INT16_MAX) return unreadable();
                **p = int16_t(v);
            } else {
                if (!parse_integer(v) || v < 0 || v > UINT16_MAX) return unreadable();
                *std::get<uint16_t*>(storage_) = uint16_t(v);
            }
            return true;
        }
        case FieldType::Int32: {
            long long v;
            if (!parse_integer(v) || v < INT32_MIN || v > INT32_MAX) return unreadable();
            *std::get<int32_t*>(storage_) = int32_t(v);
            return true;
        }
        case FieldType::Char: {
            TextBuffer b = std::get<TextBuffer>(storage_);
            // An emptied character field stores a space, and a one-byte buffer gets no terminator.
            b.data[0] = text_.empty() ? ' ' : text_[0];
            if (b.capacity > 1) b.data[1] = 0;
            return true;
        }
        case FieldType::Text:
        case FieldType::Date:
        case FieldType::Time: {
            TextBuffer b = std::get<TextBuffer>(storage_);
            // Text as long as the buffer is stored without a terminator, so readers must go by the
            // capacity. Dates and times need at least 9 bytes and therefore get one.
            size_t n = std::min(text_.size(), b.capacity);
            std::memcpy(b.data, text_.data(), n);
            if (n < b.capacity) b.data[n] = 0;
            return true;
        }
        }
        return false;
    }

    void draw(WindowId w, int row, int col, const FormStyle& style) const override {
        write_text(w, row, col, text_, style.field_colour);
        if (int(text_.size()) < width_)
            write_text(w, row, col + int(text_.size()), std::string(size_t(width_) - text_.size(), ' '),
                       style.blank_colour);
    }

    void cursor(int row, int col, int& cr, int& cc) const override {
        cr = row;
        // After the last cell is filled pos_ equals width_; the cursor is then shown on that last
        // cell, not outside the field.
        cc = col + std::min(pos_, width_ - 1);
    }

    std::string text() const override { return text_; }

    // Lets the form decide whether a question mark is text or a call for help. In a full field the
    // last cell's rule is asked, so the character still counts as the field's and the full-field
    // refusal is reported.
    bool takes_character(int key) const override {
        if (!printable(key) || dated()) return false;
        if (type_ == FieldType::Char) return true;
        if (type_ != FieldType::Text) return false;  // numbers take no such character
        return !refusal_of(char(key), std::min(pos_, width_ - 1), text_);
    }

    // Characters overwrite rather than insert. In a field holding 250, typing 7 first leaves 7;
    // pressing Right first and then 7 gives 270, because any key ends the fresh state.
    bool key(int key, const FormStyle&) override {
        bool fresh = fresh_;
        fresh_ = false;
        if (dated()) return date_key(key);
        if (printable(key) && type_ == FieldType::Char) {
            text_.assign(1, char(key));
            return true;
        }
        if (printable(key)) {
            char c = char(key);
            if (type_ == FieldType::Float && c == ',') c = '.';  // the decimal comma
            if (pending_) {
                // While a refusal is held nothing reaches the text. The character is reported with
                // its own reason if it has one, otherwise as following a refusal, and the first
                // reason is kept.
                std::optional<Refusal> own = pos_ >= width_ ? Refusal::Full : refusal_of(c, pos_, text_);
                return refused(own.value_or(Refusal::AfterRefusal), false);
            }
            // Typing straight away replaces the whole value rather than leaving the tail of the
            // old one behind (a shorter option text fed into its field, a smaller number typed).
            std::string base = fresh ? std::string() : text_;
            if (pos_ >= width_) return refused(Refusal::Full);
            if (std::optional<Refusal> why = refusal_of(c, pos_, base)) return refused(*why);
            // Stored only after both tests, so a refused first character does not wipe the old
            // value from the screen.
            text_ = std::move(base);
            // pos_ never exceeds the text's length, so the character either replaces one or
            // extends the text by one.
            if (pos_ < int(text_.size()))
                text_[size_t(pos_)] = c;
            else
                text_.push_back(c);
            ++pos_;
            return true;
        }
        int len = int(text_.size());
        if (editing_key(key)) pending_.reset();
        switch (key) {
        case keys::BACKSPACE:
            // The cursor may stand just past the last cell of a full field, and Backspace there
            // removes the last character.
            if (pos_ > 0 && pos_ <= len) text_.erase(size_t(--pos_), 1);
            return true;
        case keys::DEL:
            if (pos_ < len) text_.erase(size_t(pos_), 1);
            return true;
        case keys::LEFT: pos_ = std::max(0, pos_ - 1); return true;
        // Arrows stop on the last cell of a full field; only typing takes pos_ as far as width_.
        case keys::RIGHT: pos_ = std::min(std::min(len, width_ - 1), pos_ + 1); return true;
        case keys::HOME: pos_ = 0; return true;
        case keys::END: pos_ = std::min(len, width_ - 1); return true;
        case keys::CLEAR_FIELD:
            text_.clear();
            pos_ = 0;
            return true;
        // Not an editing key: the form decides, for example to leave the field.
        default: return false;
        }
    }

private:
    bool dated() const { return type_ == FieldType::Date || type_ == FieldType::Time; }
    char separator() const { return type_ == FieldType::Date ? '/' : ':'; }
    // Places 0, 1, 3, 4, 6 and 7 hold digits; 2 and 5 hold the separators.
    static bool digit_slot(int k) { return k >= 0 && k < 8 && k != 2 && k != 5; }

    // Overwrites digits in a text that stays 8 characters long, and keeps pos_ off the separators:
    // a digit typed at place 1 moves the cursor to 3, one typed at 7 moves it to 8.
    bool date_key(int key) {
        if (printable(key) && pending_)
            return refused(key >= '0' && key <= '9' ? Refusal::AfterRefusal : Refusal::Digit, false);
        if (key >= '0' && key <= '9') {
            // The cursor may stand just past the last digit: a full date takes no more, and
            // Backspace there takes back the last one typed.
            if (pos_ < 8 && !digit_slot(pos_)) ++pos_;
            if (pos_ >= 8) return refused(Refusal::Full);
            text_[size_t(pos_)] = char(key);
            ++pos_;
            if (pos_ < 8 && !digit_slot(pos_)) ++pos_;
            return true;
        }
        if (editing_key(key)) pending_.reset();
        switch (key) {
        case keys::BACKSPACE:
            // From place 3 this steps over the separator and blanks place 1; the text is not
            // shortened.
            if (pos_ > 0) {
                --pos_;
                if (!digit_slot(pos_)) --pos_;
                text_[size_t(pos_)] = ' ';
            }
            return true;
        case keys::DEL:
            if (digit_slot(pos_)) text_[size_t(pos_)] = ' ';
            return true;
        case keys::LEFT:
            // A step that would land on a separator is made two long: from 3 to 1, and for Right
            // from 1 to 3.
            if (pos_ > 0) pos_ -= digit_slot(pos_ - 1) ? 1 : 2;
            return true;
        case keys::RIGHT:
            if (pos_ < 7) pos_ += digit_slot(pos_ + 1) ? 1 : 2;
            return true;
        case keys::HOME: pos_ = 0; return true;
        case keys::END: pos_ = 7; return true;
        case keys::CLEAR_FIELD:
            for (int k = 0; k < 8; ++k) text_[size_t(k)] = digit_slot(k) ? ' ' : separator();
            pos_ = 0;
            return true;
        default:
            if (printable(key)) return refused(Refusal::Digit);  // no place in a date or time
            return false;
        }
    }

    // Records the refusal of a key; the characters after it are refused too, until an editing
    // key. The key counts as used.
    bool refused(Refusal why, bool first = true) {
        // pending_ keeps the first reason, which commit() reports, while refuse() passes on the
        // reason of the latest key.
        if (first || !pending_) pending_ = why;
        refuse({why, width_});
        return true;
    }

public:
    bool holds_refused() const override { return pending_.has_value(); }

private:
    // Why character `c` cannot stand at `at` of `text` (typed over what stands there), or none.
    std::optional<Refusal> refusal_of(char c, int at, const std::string& text) const {
        bool sign = (c == '-' || c == '+') && at == 0;
        switch (type_) {
        case FieldType::Int16:
        case FieldType::Int32:
            if (is_digit(c) || sign) return std::nullopt;
            return Refusal::WholeNumber;
        case FieldType::Float: {
            if (is_digit(c) || sign) return std::nullopt;
            if (c != '.') return Refusal::RealNumber;
            // A point may be typed over the one already there: in 1.5 it is taken at place 1 and
            // refused at place 3.
            for (size_t k = 0; k < text.size(); ++k)
                if (text[k] == '.' && int(k) != at) return Refusal::SecondPoint;
            return std::nullopt;
        }
        default: break;
        }
        // In the picture, 9 asks for a digit and A for a letter; other picture characters, and
        // places beyond its end, take anything. With "A99", B07 is accepted and 207 is refused at
        // its first character.
        if (at < int(picture_.size())) {
            if (picture_[size_t(at)] == '9' && !is_digit(c)) return Refusal::Digit;
            if (picture_[size_t(at)] == 'A' && !is_letter(static_cast<unsigned char>(c))) return Refusal::Letter;
        }
        return std::nullopt;
    }

    std::string trimmed() const {
        size_t b = text_.find_first_not_of(' ');
        if (b == std::string::npos) return {};
        size_t e = text_.find_last_not_of(' ');
        return text_.substr(b, e - b + 1);
    }

    bool parse_real(double& v) const {
        std::string t = trimmed();
        if (t.empty()) return false;
        char* end = nullptr;
        errno = 0;
        v = std::strtod(t.c_str(), &end);
        // The whole text must be used up. The finite test stops "inf" and "nan", which strtod
        // reads and format_float can print from a stored value.
        return errno == 0 && end == t.c_str() + t.size() && std::isfinite(v);
    }

    bool parse_integer(long long& v) const {
        std::string t = trimmed();
        if (t.empty()) return false;
        char* end = nullptr;
        errno = 0;
        // Base 10 is fixed, so 010 is ten and not octal. A lone sign or a blank between digits
        // leaves end short of the text and fails.
        v = std::strtoll(t.c_str(), &end, 10);
        return errno == 0 && end == t.c_str() + t.size();
    }

    FieldType type_;
    FieldStorage storage_;
    std::string picture_;
    int width_;
    std::string text_;
    // Place of the next character, from 0 to width_, or to 8 in a date or time.
    int pos_ = 0;
    bool fresh_ = true;               // no key has reached the field since it was loaded
    std::optional<Refusal> pending_;  // a character was refused: the text is not what was meant
    std::vector<char> saved_;
};

// Reads t[at] and t[at + 1] unchecked; the callers test for 8 characters beforehand.
bool two_digits(std::string_view t, size_t at, int& value) {
    if (!is_digit(t[at]) || !is_digit(t[at + 1])) return false;
    value = (t[at] - '0') * 10 + (t[at + 1] - '0');
    return true;
}

}  // namespace

// Looks at the first 8 characters only. The year has two digits and every fourth is a leap year,
// 00 included: with the day first, 29/02/24 is valid and 29/02/23 is not.
bool valid_date_text(std::string_view t, bool month_first) {
    int a, b, year;
    if (t.size() < 8 || t[2] != '/' || t[5] != '/') return false;
    if (!two_digits(t, 0, a) || !two_digits(t, 3, b) || !two_digits(t, 6, year)) return false;
    int month = month_first ? a : b, day = month_first ? b : a;
    static constexpr int DAYS[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > DAYS[month - 1]) return false;
    return !(month == 2 && day == 29 && year % 4 != 0);
}

bool valid_time_text(std::string_view t) {
    int h, m, s;
    if (t.size() < 8 || t[2] != ':' || t[5] != ':') return false;
    if (!two_digits(t, 0, h) || !two_digits(t, 3, m) || !two_digits(t, 6, s)) return false;
    return h <= 23 && m <= 59 && s <= 59;
}

// A negative count gives an empty form; converted directly to size_t it would ask for an enormous
// vector.
Form::Form(int fields, int prompts) : fields_(size_t(std::max(0, fields))), prompts_(size_t(std::max(0, prompts))) {}

Form::~Form() = default;

// Ties a field to the caller's storage, which must outlive the form's use of it. Everything is
// checked before the editor is built, so a false result leaves an earlier field at this index in
// place.
bool Form::define_field(int index, FieldType type, int row, int col, FieldStorage storage, std::string_view picture,
                        int width, std::string_view prompt) {
    if (width <= 0) return false;
    bool fits = false;
    switch (type) {
    case FieldType::Float: fits = std::holds_alternative<float*>(storage); break;
    case FieldType::Int16:
        fits = std::holds_alternative<int16_t*>(storage) || std::holds_alternative<uint16_t*>(storage);
        break;
    case FieldType::Int32: fits = std::holds_alternative<int32_t*>(storage); break;
    case FieldType::Text:
    case FieldType::Char:
        fits = std::holds_alternative<TextBuffer>(storage) && std::get<TextBuffer>(storage).capacity >= 1;
        break;
    case FieldType::Date:
    case FieldType::Time:
        // Eight characters and the terminator.
        fits = std::holds_alternative<TextBuffer>(storage) && std::get<TextBuffer>(storage).capacity >= 9;
        break;
    }
    // Tested here because install_field loads the value at once, through this pointer.
    bool null = std::visit(
        [](auto p) {
            if constexpr (std::is_same_v<decltype(p), TextBuffer>)
                return p.data == nullptr;
            else
                return p == nullptr;
        },
        storage);
    if (!fits || null) return false;
    if (type == FieldType::Char) width = 1;
    // The given width is overridden: date_key() writes up to place 7, and a narrower field would
    // have its text cut below that.
    if (type == FieldType::Date || type == FieldType::Time) width = 8;
    return install_field(index, row, col, prompt, std::make_unique<TextEditor>(type, storage, picture, width));
}

bool Form::install_field(int index, int row, int col, std::string_view prompt, std::unique_ptr<FieldEditor> editor) {
    // Refused while a field is current, since replacing an editor could destroy the one whose key
    // or callback is running.
    if (index < 0 || index >= int(fields_.size()) || !editor || current_ >= 0) return false;
    Field& f = fields_[size_t(index)];
    f.row = bounded(row);
    f.col = bounded(col);
    f.prompt = std::string(prompt);
    f.protect = false;
    f.hidden = false;
    f.editor = std::move(editor);
    // Makes the text available to field_text() before the form has run.
    f.editor->load();
    return true;
}

bool Form::define_prompt(int index, int row, int col, std::string_view text, int colour) {
    if (index < 0 || index >= int(prompts_.size())) return false;
    prompts_[size_t(index)] = Prompt{bounded(row), bounded(col), std::string(text), colour, true};
    return true;
}

bool Form::protect_field(int index, bool hide) {
    if (index < 0 || index >= int(fields_.size())) return false;
    fields_[size_t(index)].protect = true;
    // Hiding is kept: a later call without hide does not show the field again.
    fields_[size_t(index)].hidden = fields_[size_t(index)].hidden || hide;
    return true;
}

// Replaces any keys still waiting. The position sits behind a shared pointer so that the lambda
// can advance it and copies of the feeder go on from the same key.
void Form::feed(std::vector<int> keys) {
    auto queue = std::make_shared<std::vector<int>>(std::move(keys));
    auto next = std::make_shared<size_t>(0);
    feeder_ = [queue, next]() -> std::optional<int> {
        if (*next >= queue->size()) return std::nullopt;
        return (*queue)[(*next)++];
    };
}

bool Form::reachable(int i) const {
    return i >= 0 && i < int(fields_.size()) && !fields_[size_t(i)].protect && fields_[size_t(i)].editor;
}

// Starting from -1 with direction 1 finds the first field. The search does not wrap round, and -1
// means there is none that way.
int Form::next_reachable(int from, int direction) const {
    for (int i = from + direction; i >= 0 && i < int(fields_.size()); i += direction)
        if (reachable(i)) return i;
    return -1;
}

void Form::draw_field(int i) const {
    const Field& f = fields_[size_t(i)];
    // Outside a run there is no window, so marks and refreshed values can be set then and appear
    // when the form is drawn.
    if (f.hidden || !f.editor || window_ < 0) return;
    const FormStyle& s = form_style();
    if (!f.prompt.empty()) write_text(window_, f.row, f.col, f.prompt, s.prompt_colour);
    f.editor->draw(window_, f.row, f.col + int(f.prompt.size()), s);
    // The prompt drawn again has taken an old mark away; without a prompt its cell is blanked.
    if (f.mark || (f.marked && f.prompt.empty()))
        write_text(window_, f.row, f.col + int(f.prompt.size()) - 1, std::string(1, f.mark ? f.mark : ' '),
                   s.prompt_colour);
}

void Form::draw_all() const {
    for (const Prompt& p : prompts_)
        if (p.defined) write_text(window_, p.row, p.col, p.text, p.colour);
    for (int i = 0; i < int(fields_.size()); ++i) draw_field(i);
}

// Shows what the storage holds now; text typed but not yet committed is dropped.
void Form::refresh_field(int index) {
    if (index < 0 || index >= int(fields_.size()) || !fields_[size_t(index)].editor) return;
    fields_[size_t(index)].editor->load();
    draw_field(index);
}

std::string Form::field_text(int index) const {
    if (index < 0 || index >= int(fields_.size()) || !fields_[size_t(index)].editor) return {};
    return fields_[size_t(index)].editor->text();
}

void Form::set_mark(int index, char mark) {
    if (index < 0 || index >= int(fields_.size())) return;
    Field& f = fields_[size_t(index)];
    if (f.mark == mark) return;
    f.mark = mark;
    // Stays set after the mark is cleared, so that a field without a prompt gets the mark's cell
    // blanked.
    f.marked = true;
    draw_field(index);
}

char Form::mark(int index) const {
    if (index < 0 || index >= int(fields_.size())) return 0;
    return fields_[size_t(index)].mark;
}

void Form::place_cursor() const {
    if (current_ < 0) return;
    const Field& f = fields_[size_t(current_)];
    int r, c;
    f.editor->cursor(f.row, f.col + int(f.prompt.size()), r, c);
    set_cursor(window_, r, c);
}

// F1 asks for help in any field; the question key does so only where the current field would not
// take it as text.
bool Form::asks_help(int key) const {
    if (key == keys::F1) return true;
    return key == HELP_QUESTION && !(current_ >= 0 && fields_[size_t(current_)].editor->takes_character(key));
}

int Form::next_key() {
    if (feeder_) {
        if (std::optional<int> k = feeder_()) return *k;
        // Once the fed keys run out, this and later calls read the keyboard.
        feeder_ = nullptr;
    }
    return read_key();
}

bool Form::enter(int i) {
    current_ = i;
    Field& f = fields_[size_t(i)];
    // The snapshot comes before the callback, so a later revert also undoes what the callback
    // stored; the load comes after it, so the field shows those changes.
    f.editor->snapshot();
    if (on_enter_ && on_enter_(*this, i) == 1) return false;
    f.editor->load();
    f.editor->entered();
    draw_field(i);
    return true;
}

void Form::refused(int i, const Refused& why) {
    beep();
    if (on_refused_) on_refused_(*this, i, why);
}

int Form::bounded_place(int v) { return bounded(v); }

bool Form::holds_refused() const {
    return current_ >= 0 && fields_[size_t(current_)].editor && fields_[size_t(current_)].editor->holds_refused();
}

void Form::show_refusal_hint() {
    if (!hint_.defined || window_ < 0) return;
    bool holds = holds_refused();
    // Writes only when the state changes, not on every key.
    if (holds == hint_shown_) return;
    hint_shown_ = holds;
    if (holds) {
        write_text(window_, hint_.row, hint_.col, hint_.text, hint_.colour);
        return;
    }
    // What the hint covered: blanks, then the form's own texts drawn again.
    write_text(window_, hint_.row, hint_.col, std::string(hint_.text.size(), ' '), hint_.colour);
    // The hint may have lain over prompts or fields, which the blanks have now erased.
    draw_all();
}

// The exit callback runs after the commit and so sees the new value in the storage; its 0 brings
// back the value from before the field was entered. On success the text is loaded again in its
// stored form, so 007 in a number field shows as 7.
bool Form::leave(int i) {
    FieldEditor& e = *fields_[size_t(i)].editor;
    bool ok = e.commit();
    if (!ok) {
        // The fallback covers an editor that fails to commit without giving a reason.
        refused(i, e.take_refusal().value_or(Refused{Refusal::Unreadable, 0}));
    } else if (on_exit_ && on_exit_(*this, i) == 0) {
        ok = false;
        beep();
    }
    if (ok)
        e.load();
    else
        e.revert();
    draw_field(i);
    return ok;
}

int Form::run(WindowId window) {
    if (!window_exists(window)) return FORM_ABANDONED;
    window_ = window;
    bool cursor_was_shown = cursor_shown(window);
    set_cursor_shown(window, true);
    // Its destructor runs on every way out: the window's cursor returns to its earlier state,
    // unread fed keys do not leak into the next run, and fields can be defined again.
    struct Ending {
        Form& f;
        bool cursor;
        ~Ending() {
            set_cursor_shown(f.window_, cursor);
            f.feeder_ = nullptr;
            f.window_ = -1;
            f.current_ = -1;
            f.hint_shown_ = false;
        }
    } ending{*this, cursor_was_shown};

    // The storage may have changed since the fields were defined or last run.
    for (Field& f : fields_)
        if (f.editor) f.editor->load();
    draw_all();
    // With no reachable field current_ stays -1, and the form still answers Escape, help, the
    // accept keys and Enter.
    int first = next_reachable(-1, 1);
    if (first >= 0 && !enter(first)) return FORM_ENDED;

    const FormStyle& style = form_style();
    auto move_to = [&](int target) -> int {  // -1 goes on; otherwise the result of the run
        // With no field that way nothing is committed and the cursor stays; a refused leave also
        // stays.
        if (target < 0 || !leave(current_)) return -1;
        if (!enter(target)) return FORM_ENDED;
        return -1;
    };
    // After a refused key the old value comes back, and the cursor stays or moves on.
    auto put_back = [&] {
        fields_[size_t(current_)].editor->revert();
        draw_field(current_);
    };
    for (;;) {
        show_refusal_hint();
        place_cursor();
        int key = next_key();
        if (key == keys::ESC) {
            // While a refused character is held, Escape only restores the old value; the next one
            // abandons the form. Fields already left keep what they stored.
            if (!holds_refused()) return FORM_ABANDONED;
            put_back();
            continue;
        }
        if (help_ && asks_help(key)) {
            help_();
            continue;
        }
        if (key == keys::F10 || key == FORM_ACCEPT_KEY) {
            // Only the current field still needs committing, since the others were committed when
            // they were left.
            if (current_ < 0 || leave(current_)) return FORM_ACCEPTED;
            continue;
        }
        // The field sees the key before any movement is considered, so a list can use an arrow
        // that would otherwise change fields.
        if (current_ >= 0 && fields_[size_t(current_)].editor->key(key, style)) {
            if (std::optional<Refused> why = fields_[size_t(current_)].editor->take_refusal()) refused(current_, *why);
            draw_field(current_);
            continue;
        }
        int result = -1;
        if (key == keys::ENTER) {
            if (current_ < 0) return FORM_ACCEPTED;
            int target = next_reachable(current_, 1);
            // Enter on the last reachable field accepts the form. It does not put a refused value
            // back first, so commit() fails, the old value returns and the cursor stays.
            if (target < 0) {
                if (leave(current_)) return FORM_ACCEPTED;
                continue;
            }
            result = move_to(target);
        } else if (current_ >= 0 && (key == style.next_field_key || key == keys::TAB || key == keys::CTRL_RIGHT)) {
            // Unlike Enter, these keys restore the old value first, so the held refusal does not
            // stop the move.
            if (holds_refused()) put_back();
            result = move_to(next_reachable(current_, 1));
        } else if (current_ >= 0 && (key == style.previous_field_key || key == keys::SHIFT_TAB)) {
            if (holds_refused()) put_back();
            result = move_to(next_reachable(current_, -1));
        }
        // Results of a run must not be negative, because -1 here means to go on.
        if (result >= 0) return result;
    }
}

}  // namespace kit
