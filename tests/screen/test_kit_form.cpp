// Data-entry forms on the headless screen.
#include <cstring>
#include <string>
#include <vector>

#include "kit/form.h"
#include "support/kit_fixture.h"

namespace {

namespace keys = kit::keys;
using kit::FieldType;
using kit::Form;

// Forms run in a window of 20 rows and 60 columns placed at screen row 2, column 10.
class KitForm : public testing_support::KitScreen {
protected:
    // The base fixture is set up first because the window is created on its screen. The style is
    // global, so it starts from the defaults here, and the prompt, field and blank colours all
    // differ so that a colour check can tell which of the three a cell was drawn with.
    void SetUp() override {
        KitScreen::SetUp();
        kit::form_style() = kit::FormStyle{};
        kit::form_style().prompt_colour = 9;
        kit::form_style().field_colour = 17;
        kit::form_style().blank_colour = 33;
        window = kit::OwnedWindow(kit::create_window(20, 60, 9));
        kit::set_visible_part(window, 2, 10, 20, 60, 0);
        kit::show_window(window);
    }
    // Undone in the opposite order: the window goes while the screen still stands, and the global
    // style returns to its defaults, since one test changes the next-field key and would otherwise
    // pass that on to later tests.
    void TearDown() override {
        window.reset();
        kit::form_style() = kit::FormStyle{};
        KitScreen::TearDown();
    }
    // The script joins the end of the key queue, behind whatever a test has already pushed or
    // typed. Keys the form does not read stay queued for the next run, so a test that may end
    // early has to empty the queue itself.
    int run(Form& f, const std::vector<int>& script) {
        for (int k : script) screen.push_key(k);
        return f.run(window);
    }
    // Only queues the characters; no form sees them until run() starts, so the typing stands
    // before the run() call in each test.
    void type(const std::string& text) { screen.push_text(text); }
    // Screen text of a window row.
    std::string row_text(int row, int col, int n) { return screen.text(row + 2, col + 10, n); }
    // Takes window coordinates and adds the window's place on the screen, so (2, 9) means screen
    // row 4, column 19. A hidden cursor counts as being nowhere.
    bool cursor_at(int row, int col) {
        const kit::Grid& g = screen.grid();
        return g.cursor_visible && g.cursor_row == row + 2 && g.cursor_col == col + 10;
    }

    kit::OwnedWindow window;
};

// The keys are clear, 5, Down (three), clear, 2, 5, 0, Down (eight) and Esc (nine). The checks in
// on_key are tied to these counts, so adding or dropping a key means renumbering them.
TEST_F(KitForm, ExitCallbackRefusalPutsTheOldValueBackAndKeepsTheCursor) {
    int16_t timer = 20;
    float pickup = 15.0f;
    Form f(2, 0);
    // The seven characters of "Timer: " start at column 2, so the field itself starts at column 9.
    // On the screen that is prompt from column 12, digits at 19 and 20, and the unused third cell
    // at 21.
    ASSERT_TRUE(f.define_field(0, FieldType::Int16, 2, 2, &timer, "", 3, "Timer: "));
    ASSERT_TRUE(f.define_field(1, FieldType::Float, 3, 2, &pickup, "%.2f", 5, "Pickup: "));
    std::vector<int> seen;
    // Returning 0 refuses the value and 1 lets it stand. Since storage already holds the new value
    // at this point, the form has to remember the old one to bring 20 back after the 5.
    f.on_field_exit([&](Form&, int field) {
        if (field != 0) return 1;
        seen.push_back(timer);  // the typed value is already in storage
        return timer >= 10 && timer <= 500 ? 1 : 0;
    });
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            EXPECT_EQ(row_text(2, 2, 10), "Timer: 20 ");
            EXPECT_EQ(s.cell(4, 12).attr, attr(9));   // prompt colour
            EXPECT_EQ(s.cell(4, 19).attr, attr(17));  // field colour
            EXPECT_EQ(s.cell(4, 21).attr, attr(33));  // the cell no digit fills
            EXPECT_TRUE(cursor_at(2, 9));
        }
        if (s.keys_read == 3) {  // "5" refused
            EXPECT_EQ(timer, 20);
            EXPECT_EQ(row_text(2, 9, 3), "20 ");
            EXPECT_TRUE(cursor_at(2, 9));
            EXPECT_EQ(f.current_field(), 0);
        }
        if (s.keys_read == 8) {
            EXPECT_EQ(f.current_field(), 1);
            EXPECT_TRUE(cursor_at(3, 10));
        }
    };
    screen.push_key(keys::CLEAR_FIELD);
    type("5");
    screen.push_key(keys::DOWN);
    screen.push_key(keys::CLEAR_FIELD);
    type("250");
    EXPECT_EQ(run(f, {keys::DOWN, keys::ESC}), kit::FORM_ABANDONED);
    // Both attempts reached the callback, the refused 5 as well as the 250, and nothing was
    // recorded for the other field.
    EXPECT_EQ(seen, (std::vector<int>{5, 250}));
    EXPECT_EQ(timer, 250);  // a value that was left stays when the form is abandoned
    EXPECT_EQ(screen.keys_read, 9);
}

// Each case starts from a stored 7, so a 7 in the last column means that the refused text left
// storage alone. The pairs on either side of a limit, such as 32767 and 32768, pin the range
// exactly.
TEST_F(KitForm, NumbersThatDoNotFitTheirTypeAreRefused) {
    struct Case {
        FieldType type;
        const char* typed;
        bool accepted;
        long long stored;
    };
    const std::vector<Case> cases = {
        {FieldType::Int16, "32767", true, 32767},   {FieldType::Int16, "32768", false, 7},
        {FieldType::Int16, "-32768", true, -32768}, {FieldType::Int16, "-32769", false, 7},
        {FieldType::Int16, "12a", false, 7},        {FieldType::Int16, "-", false, 7},
        {FieldType::Int16, "", false, 7},           {FieldType::Int32, "2147483647", true, 2147483647},
        {FieldType::Int32, "2147483648", false, 7}, {FieldType::Int32, "-2147483648", true, -2147483648LL},
        {FieldType::Float, "3.5", true, 3},         {FieldType::Float, "1e39", false, 7},
        {FieldType::Float, ".", false, 7},          {FieldType::Float, "1-2", false, 7},
    };
    for (const Case& c : cases) {
        int16_t i16 = 7;
        int32_t i32 = 7;
        float real = 7;
        Form f(1, 0);
        // The storage pointer must match the field type, or define_field refuses it, so each type
        // gets its own variable and only the chosen one can change.
        kit::FieldStorage storage = &i16;
        if (c.type == FieldType::Int32) storage = &i32;
        if (c.type == FieldType::Float) storage = &real;
        ASSERT_TRUE(f.define_field(0, c.type, 1, 1, storage, "%.2f", 12, "N "));
        // Clearing first matters for the case with nothing typed: it leaves an empty field, which
        // is refused, and not the untouched 7, which would be accepted.
        screen.push_key(keys::CLEAR_FIELD);
        type(c.typed);
        // Enter on the only field accepts; a refused value keeps the form open for the Esc.
        int result = run(f, {keys::ENTER, keys::ESC});
        // An accepted value ends the run at Enter and leaves the Esc unread. The loop at the end
        // of the case takes it off the queue, or it would abandon the next case's form before
        // anything was typed.
        EXPECT_EQ(result, c.accepted ? kit::FORM_ACCEPTED : kit::FORM_ABANDONED) << c.typed;
        // The cast drops the fraction, which is why the table expects 3 for the typed 3.5.
        long long stored = c.type == FieldType::Int16 ? i16 : c.type == FieldType::Int32 ? i32 : (long long)real;
        EXPECT_EQ(stored, c.stored) << c.typed;
        while (screen.keys_left()) screen.read_key();
    }
    // An unsigned 16-bit slot takes 0 to 65535.
    uint16_t u = 1;
    Form f(1, 0);
    // The range follows the storage and not the field type alone: the same FieldType::Int16
    // refuses 32768 when it writes to an int16_t.
    ASSERT_TRUE(f.define_field(0, FieldType::Int16, 1, 1, &u, "", 5, ""));
    screen.push_key(keys::CLEAR_FIELD);
    type("65535");
    EXPECT_EQ(run(f, {keys::ENTER}), kit::FORM_ACCEPTED);
    EXPECT_EQ(u, 65535);
}

TEST_F(KitForm, KeysAFieldCannotTakeAreRefusedWithTheBellAndAReason) {
    using kit::Refusal;
    // Every list that is not empty ends with the refusal of Enter itself. After a refused key,
    // Enter repeats the reason of the first one: "123" in two cells gives Full for the 3 and Full
    // again for Enter. An empty field or a lone sign has no refused key, so Enter's Unreadable
    // stands alone.
    struct Case {
        FieldType type;
        int width;
        const char* typed;
        std::vector<Refusal> refusals;  // in the order the keys and the leaving were refused
        bool accepted;
        double stored;
    };
    // AfterRefusal is only for characters the field would otherwise take. In "2e1" the 1 gets it,
    // while in "2ee" the second e is wrong by itself and gets RealNumber again.
    const std::vector<Case> cases = {
        // What follows a refused character is refused too (a character the field would take
        // otherwise as typed after a refusal), and so is accepting: "1.99" in a two-digit field
        // never becomes 19, "20,5" in a whole-number field never 205.
        {FieldType::Int16,
         2,
         "1.99",
         {Refusal::WholeNumber, Refusal::AfterRefusal, Refusal::AfterRefusal, Refusal::WholeNumber},
         false,
         7},
        {FieldType::Int16, 3, "20,5", {Refusal::WholeNumber, Refusal::AfterRefusal, Refusal::WholeNumber}, false, 7},
        {FieldType::Int32, 3, "123", {}, true, 123},
        {FieldType::Int16, 2, "123", {Refusal::Full, Refusal::Full}, false, 7},
        {FieldType::Int16, 3, "1-", {Refusal::WholeNumber, Refusal::WholeNumber}, false, 7},
        {FieldType::Int16, 3, "-12", {}, true, -12},
        // ',' is the decimal point of a real number as well as '.'.
        {FieldType::Float, 5, "20,5", {}, true, 20.5},
        {FieldType::Float, 5, "2.5.", {Refusal::SecondPoint, Refusal::SecondPoint}, false, 7},
        {FieldType::Float, 5, "2,5.", {Refusal::SecondPoint, Refusal::SecondPoint}, false, 7},
        {FieldType::Float, 5, "2e1", {Refusal::RealNumber, Refusal::AfterRefusal, Refusal::RealNumber}, false, 7},
        {FieldType::Float, 5, "2ee", {Refusal::RealNumber, Refusal::RealNumber, Refusal::RealNumber}, false, 7},
        {FieldType::Float, 5, "", {Refusal::Unreadable}, false, 7},
        {FieldType::Float, 5, "+", {Refusal::Unreadable}, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int16_t i16 = 7;
        int32_t i32 = 7;
        float real = 7;
        Form f(1, 0);
        kit::FieldStorage storage = &i16;
        if (c.type == FieldType::Int32) storage = &i32;
        if (c.type == FieldType::Float) storage = &real;
        ASSERT_TRUE(f.define_field(0, c.type, 1, 1, storage, "%.2f", c.width, "N "));
        std::vector<Refusal> seen;
        // The handler is told the field and its width along with the reason. The reasons are
        // gathered in order, because the order separates a refused key from the refused Enter
        // after it.
        f.on_refused([&](Form&, int field, const kit::Refused& why) {
            EXPECT_EQ(field, 0);
            EXPECT_EQ(why.width, c.width);
            seen.push_back(why.why);
        });
        // The bell counter runs on through all the cases, so each case compares against its value
        // at the start. One bell is expected for each refusal, Enter's included.
        int beeps = screen.beeps;
        screen.push_key(keys::CLEAR_FIELD);
        type(c.typed);
        int result = run(f, {keys::ENTER, keys::ESC});
        EXPECT_EQ(result, c.accepted ? kit::FORM_ACCEPTED : kit::FORM_ABANDONED);
        EXPECT_EQ(seen, c.refusals);
        EXPECT_EQ(screen.beeps - beeps, int(c.refusals.size()));
        // 20.5 has an exact float form, so widening it to double loses nothing and the comparison
        // can be strict.
        double stored = c.type == FieldType::Int16 ? i16 : c.type == FieldType::Int32 ? i32 : real;
        EXPECT_DOUBLE_EQ(stored, c.stored);
        while (screen.keys_left()) screen.read_key();
    }
}

TEST_F(KitForm, AnEditingKeyTakesTheFieldBackAfterARefusal) {
    int16_t n = 7;
    Form f(1, 0);
    f.define_field(0, FieldType::Int16, 1, 1, &n, "", 2, "N ");
    int refusals = 0;
    f.on_refused([&](Form&, int, const kit::Refused&) { ++refusals; });
    // "1." refused at the point; Backspace takes the 1 back, and 25 is typed afresh.
    type("1.");
    screen.push_key(keys::BACKSPACE);
    type("25");
    EXPECT_EQ(run(f, {keys::ENTER}), kit::FORM_ACCEPTED);
    EXPECT_EQ(n, 25);
    // Only the point was refused. Had Backspace not ended the refused state, the 2, the 5 and the
    // Enter would have been counted too.
    EXPECT_EQ(refusals, 1);
    // A date takes digits only.
    char date[9] = "01/02/99";
    Form g(1, 0);
    g.define_field(0, FieldType::Date, 1, 1, kit::TextBuffer{date, sizeof date}, "", 8, "");
    std::vector<kit::Refusal> seen;
    g.on_refused([&](Form&, int, const kit::Refused& why) { seen.push_back(why.why); });
    type("0x");
    EXPECT_EQ(run(g, {keys::ENTER, keys::ESC}), kit::FORM_ABANDONED);
    // The first refusal is the x, the second is Enter on a field that still has a refused key
    // behind it. The 0 was taken on the screen, yet the stored date stays whole because the field
    // was never left.
    EXPECT_EQ(seen, (std::vector<kit::Refusal>{kit::Refusal::Digit, kit::Refusal::Digit}));
    EXPECT_STREQ(date, "01/02/99");
}

// The mark takes the cell just left of the field. Field 0 starts at column 4 after "A: ", so its
// mark covers the prompt's trailing space at column 3; field 1 has no prompt and starts at column
// 1, so its mark stands at column 0.
TEST_F(KitForm, AMarkStandsInTheCellBeforeItsFieldUntilTakenAway) {
    int16_t a = 1, b = 2;
    Form f(2, 0);
    f.define_field(0, FieldType::Int16, 1, 1, &a, "", 3, "A: ");
    f.define_field(1, FieldType::Int16, 2, 1, &b, "", 3, "");
    f.set_mark(0, '*');
    f.set_mark(1, '*');
    std::vector<std::string> rows;
    screen.on_key = [&](kit::HeadlessBackend&) { rows.push_back(row_text(1, 1, 4) + "|" + row_text(2, 0, 2)); };
    f.on_field_exit([&](Form& form, int field) {
        form.set_mark(field, 0);
        return 1;
    });
    EXPECT_EQ(run(f, {keys::DOWN, keys::DOWN, keys::F10}), kit::FORM_ACCEPTED);
    // One row is noted before each of the three keys. The first Down leaves field 0 and its exit
    // callback removes that mark; the second Down has nowhere to go, so field 1 is not left and
    // keeps its mark until F10.
    EXPECT_EQ(rows, (std::vector<std::string>{"A:*1|*2", "A: 1|*2", "A: 1|*2"}));
    EXPECT_EQ(f.mark(1), 0);  // taken away when the form accepted from the last field
}

TEST_F(KitForm, EntryCallbackOneEndsTheFormUnaccepted) {
    int16_t a = 20, b = 30;
    Form f(2, 0);
    f.define_field(0, FieldType::Int16, 1, 1, &a, "", 3, "A ");
    f.define_field(1, FieldType::Int16, 2, 1, &b, "", 3, "B ");
    // For the entry callback 1 means end the form and 0 means go on, unlike the exit callback,
    // where 1 lets the value stand.
    f.on_field_enter([](Form&, int field) { return field == 1 ? 1 : 0; });
    type("7");
    EXPECT_EQ(run(f, {keys::DOWN, keys::ESC}), kit::FORM_ENDED);
    // Field 0 was left before field 1 was entered, so its 7 is already stored when the form ends.
    // The Esc behind the Down is never read.
    EXPECT_EQ(a, 7);
    EXPECT_EQ(screen.keys_left(), 1u);

    // On the first field the form ends before any key is read.
    Form g(1, 0);
    g.define_field(0, FieldType::Int16, 1, 1, &a, "", 3, "A ");
    g.on_field_enter([](Form&, int) { return 1; });
    EXPECT_EQ(g.run(window), kit::FORM_ENDED);
    // Still the one Esc from the first form: the second form returned without touching the queue.
    EXPECT_EQ(screen.keys_left(), 1u);
}

TEST_F(KitForm, ProtectedHiddenFieldIsSkippedBothWaysAndNotDrawn) {
    int16_t v[3] = {1, 2, 3};
    Form f(3, 0);
    for (int i = 0; i < 3; ++i) f.define_field(i, FieldType::Int16, 2 + i, 2, &v[i], "", 3, "Value: ");
    // Protecting a field also keeps its prompt off the screen, so the whole of row 3 stays blank,
    // not only the value cells.
    f.protect_field(1);
    std::vector<int> entered;
    f.on_field_enter([&](Form&, int field) {
        entered.push_back(field);
        return 0;
    });
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            EXPECT_EQ(row_text(3, 2, 10), std::string(10, ' '));
            EXPECT_EQ(row_text(4, 2, 10), "Value: 3  ");
        }
        if (s.keys_read == 1) {
            EXPECT_TRUE(cursor_at(4, 9));
        }
    };
    // Down past the hidden field, Down on the last (nothing), Up past it, Up on the first.
    EXPECT_EQ(run(f, {keys::DOWN, keys::DOWN, keys::UP, keys::UP, keys::ESC}), kit::FORM_ABANDONED);
    // The entry callback runs only when the cursor really changes field. The second Down on the
    // last field and the second Up on the first add nothing to the list.
    EXPECT_EQ(entered, (std::vector<int>{0, 2, 0}));
}

TEST_F(KitForm, FedKeysFillTheFieldExactlyAsTypedKeys) {
    // Runs the same form with the same five keys, once from the keyboard and once through feed(),
    // and returns what the screen showed and how many keys the keyboard gave, so that the two runs
    // can be compared.
    auto attempt = [&](bool fed) {
        char name[13] = "OLDNAME";
        int16_t n = 5;
        Form f(2, 0);
        f.define_field(0, FieldType::Text, 2, 2, kit::TextBuffer{name, sizeof name}, "XXXXXXXXXXXX", 12, "Name: ");
        f.define_field(1, FieldType::Int16, 3, 2, &n, "", 3, "Count: ");
        const std::vector<int> keys_in = {keys::CLEAR_FIELD, 'N', 'E', 'W', keys::DOWN};
        bool done = false;
        // The keys are fed from inside the entry callback, so the form works through them before
        // it asks the keyboard for one. The flag keeps a later entry into the field from feeding
        // them again.
        f.on_field_enter([&](Form& form, int field) {
            if (fed && field == 0 && !done) form.feed(keys_in);
            done = true;
            return 0;
        });
        if (!fed)
            for (int k : keys_in) screen.push_key(k);
        std::string rows;
        int cursor_field = -1;
        // The two attempts share one screen and its counter, so only the difference from this
        // point belongs to this run.
        int keyboard_reads = screen.keys_read;
        // Each call overwrites the last, so what remains is the screen just before the Esc, when
        // all five keys have done their work in either run.
        screen.on_key = [&](kit::HeadlessBackend&) {
            rows = row_text(2, 2, 20) + "|" + row_text(3, 2, 20);
            cursor_field = f.current_field();
        };
        EXPECT_EQ(run(f, {keys::ESC}), kit::FORM_ABANDONED);
        EXPECT_EQ(std::string(name), "NEW");
        EXPECT_EQ(cursor_field, 1);
        EXPECT_FALSE(f.feeding());
        // The handler refers to variables of this call, so it must be gone before they are.
        screen.on_key = nullptr;
        return std::make_pair(rows, screen.keys_read - keyboard_reads);
    };
    auto typed = attempt(false);
    auto fed = attempt(true);
    EXPECT_EQ(fed.first, typed.first);
    EXPECT_EQ(fed.first, "Name: NEW           |Count: 5            ");
    EXPECT_EQ(fed.second, 1);  // only the Esc came from the keyboard
}

TEST_F(KitForm, FirstTypedCharacterReplacesTheFieldOtherKeysEditIt) {
    // An option chosen in a list is fed into its text field as its characters and Ctrl+Right;
    // a shorter text must not keep the old one's tail.
    char option[50] = "Inverse";
    int16_t n = 20;
    Form f(2, 0);
    f.define_field(0, FieldType::Text, 1, 1, kit::TextBuffer{option, sizeof option}, "", 7, "Curve ");
    f.define_field(1, FieldType::Int16, 2, 1, &n, "", 3, "N ");
    bool fed = false;
    f.on_field_enter([&](Form& form, int field) {
        // The D, as the first character typed, empties the field of "Inverse" before it goes in.
        // Without that the T would be followed by the old text's tail, "verse".
        if (field == 0 && !fed) form.feed({'D', 'T', keys::CTRL_RIGHT});
        fed = true;
        return 0;
    });
    screen.on_key = [&](kit::HeadlessBackend&) { EXPECT_EQ(row_text(1, 7, 7), "DT     "); };
    // In the number field a cursor key first keeps the text: Right, then 7 gives 27.
    EXPECT_EQ(run(f, {keys::RIGHT, '7', keys::ENTER}), kit::FORM_ACCEPTED);
    EXPECT_STREQ(option, "DT");
    // Right moves onto the 0 and the 7 is typed over it. Inserting it would have given 270, which
    // the three cells could hold.
    EXPECT_EQ(n, 27);
}

TEST_F(KitForm, DateAndTimeFieldsEditTheirTexts) {
    char date[9] = "01/02/99";
    char time[9] = "12:30:00";
    Form f(2, 1);
    f.define_field(0, FieldType::Date, 2, 2, kit::TextBuffer{date, sizeof date}, "", 8, "Date: ");
    f.define_field(1, FieldType::Time, 3, 2, kit::TextBuffer{time, sizeof time}, "", 8, "Time: ");
    f.define_prompt(0, 0, 2, "Clock", 13);
    // Dates are checked with the day first, so 31/02/99 has the right shape but is refused as a
    // day that February does not have.
    f.on_field_exit(
        [&](Form&, int field) { return field == 0 ? kit::valid_date_text(date, false) : kit::valid_time_text(time); });
    // Keys 1 to 7 type the first date with the stray x, 8 is Down, 9 Up, 10 clears, 11 to 16 type
    // 251297 and 17 is Backspace. The field starts at column 8, so column 11 after the third key
    // is the first digit of the month.
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            EXPECT_EQ(row_text(0, 2, 5), "Clock");
            EXPECT_EQ(s.cell(2, 12).attr, attr(13));
            EXPECT_EQ(row_text(2, 8, 8), "01/02/99");
        }
        if (s.keys_read == 3) {
            EXPECT_TRUE(cursor_at(2, 11));
        }  // stepped over the '/'
        if (s.keys_read == 7) {
            EXPECT_EQ(row_text(2, 8, 8), "31/02/99");
        }
        // Refused: Down put the old value back and moved on to the time; Up comes back.
        if (s.keys_read == 8) {
            EXPECT_EQ(row_text(2, 8, 8), "01/02/99");
            EXPECT_TRUE(cursor_at(3, 8));
        }
        // Clearing a date blanks the digits but leaves the slashes, so six digits are enough to
        // fill it again.
        if (s.keys_read == 10) {
            EXPECT_EQ(row_text(2, 8, 8), "  /  /  ");
        }
        if (s.keys_read == 17) {
            EXPECT_EQ(row_text(2, 8, 8), "25/12/9 ");
        }
    };
    type("31x02");  // letters have no place in a date
    type("99");
    screen.push_key(keys::DOWN);
    screen.push_key(keys::UP);
    screen.push_key(keys::CLEAR_FIELD);
    type("251297");
    screen.push_key(keys::BACKSPACE);
    type("8");
    screen.push_key(keys::DOWN);
    type("2359");
    EXPECT_EQ(run(f, {keys::F10}), kit::FORM_ACCEPTED);
    EXPECT_STREQ(date, "25/12/98");
    // The four digits replace the hours and minutes only; the seconds keep what the field held
    // before.
    EXPECT_STREQ(time, "23:59:00");
}

TEST_F(KitForm, DateAndTimeChecks) {
    struct Case {
        const char* text;
        bool month_first;
        bool valid;
    };
    // The year counts: 96 is a leap year and 97 is not. The order flag decides which pair is the
    // month, so 12/31/99 is valid only with the month first. A missing digit or another separator
    // makes the text invalid.
    for (const Case& c : std::vector<Case>{{"29/02/96", false, true},
                                           {"29/02/97", false, false},
                                           {"31/04/99", false, false},
                                           {"30/04/99", false, true},
                                           {"00/01/99", false, false},
                                           {"01/13/99", false, false},
                                           {"12/31/99", true, true},
                                           {"31/12/99", true, false},
                                           {"1a/01/99", false, false},
                                           {"01-01-99", false, false},
                                           {"01/01/9", false, false}}) {
        EXPECT_EQ(kit::valid_date_text(c.text, c.month_first), c.valid) << c.text;
    }
    // Each part must be two digits, so a leading blank is refused where a 0 would do, and the
    // seconds may not be left out.
    for (auto [text, valid] : std::vector<std::pair<const char*, bool>>{{"23:59:59", true},
                                                                        {"00:00:00", true},
                                                                        {"24:00:00", false},
                                                                        {"12:60:00", false},
                                                                        {"12:00:60", false},
                                                                        {"12:00", false},
                                                                        {" 1:00:00", false}}) {
        EXPECT_EQ(kit::valid_time_text(text), valid) << text;
    }
}

TEST_F(KitForm, FloatFieldsShowTheirValueByPictureAndWidth) {
    struct Case {
        float value;
        const char* picture;
        int width;
        const char* shown;
    };
    // The picture gives way to the width: 123.456 by "%.2f" would be 123.46, six characters, so
    // five cells show 123.5. A picture that is empty or not meant for a real number falls back to
    // two decimals. Padding from the picture is dropped, so "%6.1f" shows 7.0 at the left edge.
    const std::vector<Case> cases = {
        {15.0f, "%.2f", 5, "15.00"}, {0.1f, "%.3f", 6, "0.100 "}, {123.456f, "%.2f", 5, "123.5"},
        {2.0f, "%s", 5, "2.00 "},    {2.0f, "", 5, "2.00 "},      {7.0f, "%6.1f", 6, "7.0   "},
    };
    for (const Case& c : cases) {
        float v = c.value;
        Form f(1, 0);
        f.define_field(0, FieldType::Float, 1, 1, &v, c.picture, c.width, "");
        screen.on_key = [&](kit::HeadlessBackend&) { EXPECT_EQ(row_text(1, 1, c.width), c.shown) << c.picture; };
        run(f, {keys::ESC});
    }
    // A typed value is shown by the picture once the field is left.
    float v = 15.0f;
    Form f(1, 0);
    f.define_field(0, FieldType::Float, 1, 1, &v, "%.2f", 5, "");
    // The handler of the last case would go on expecting "7.0" in this form as well.
    screen.on_key = nullptr;
    screen.push_key(keys::CLEAR_FIELD);
    type("2.5");
    EXPECT_EQ(run(f, {keys::ENTER}), kit::FORM_ACCEPTED);
    EXPECT_EQ(v, 2.5f);
    EXPECT_EQ(row_text(1, 1, 5), "2.50 ");
}

TEST_F(KitForm, KeysThatMoveAcceptAndAbandon) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        int result;
        int16_t second;
    };
    const std::vector<Case> cases = {
        {"F10 accepts from the first field", {keys::F10}, kit::FORM_ACCEPTED, 2},
        {"Enter moves on, and accepts on the last field", {keys::ENTER, keys::ENTER}, kit::FORM_ACCEPTED, 2},
        {"Esc abandons", {keys::ENTER, keys::ESC}, kit::FORM_ABANDONED, 2},
        {"Ctrl+Right moves on", {keys::CTRL_RIGHT, '9', keys::ENTER}, kit::FORM_ACCEPTED, 9},
        {"Tab and Shift+Tab", {keys::TAB, keys::SHIFT_TAB, keys::TAB, '8', keys::F10}, kit::FORM_ACCEPTED, 8},
        {"a refused value keeps Enter from accepting",
         {keys::TAB, keys::CLEAR_FIELD, '0', keys::ENTER, keys::ESC},
         kit::FORM_ABANDONED,
         2},
        {"F10 does not accept a refused value", {keys::TAB, '0', keys::F10, keys::ESC}, kit::FORM_ABANDONED, 2},
        {"editing keys",
         {keys::TAB, '4', '5', keys::HOME, keys::DEL, keys::END, '6', keys::LEFT, keys::BACKSPACE, keys::F10},
         kit::FORM_ACCEPTED,
         6},
    };
    // The editing case runs like this: 45 is typed, Home and Del leave 5, End and 6 make 56, Left
    // stands on the 6 and Backspace takes the 5 before it, so 6 is stored.
    for (const Case& c : cases) {
        int16_t a = 1, b = 2;
        Form f(2, 0);
        f.define_field(0, FieldType::Int16, 1, 1, &a, "", 3, "A ");
        f.define_field(1, FieldType::Int16, 2, 1, &b, "", 3, "B ");
        // Refuses only a 0 in the second field. In those cases b holds 0 for the length of the
        // callback and is then put back to 2, which is the value the table expects.
        f.on_field_exit([&](Form&, int field) { return field == 1 && b == 0 ? 0 : 1; });
        EXPECT_EQ(run(f, c.keys), c.result) << c.what;
        EXPECT_EQ(b, c.second) << c.what;
        // An empty queue shows that the form ended on the last key and no sooner: where Enter or
        // F10 was refused, the Esc after it was needed.
        EXPECT_EQ(screen.keys_left(), 0u) << c.what;
    }
    // The next- and previous-field keys are the style's.
    kit::form_style().next_field_key = keys::PGDN;
    int16_t a = 1, b = 2;
    Form f(2, 0);
    f.define_field(0, FieldType::Int16, 1, 1, &a, "", 3, "A ");
    f.define_field(1, FieldType::Int16, 2, 1, &b, "", 3, "B ");
    EXPECT_EQ(run(f, {keys::PGDN, '3', keys::F10}), kit::FORM_ACCEPTED);
    EXPECT_EQ(b, 3);
}

TEST_F(KitForm, DefinitionsThatCannotHoldAreRefused) {
    int16_t i = 0;
    float r = 0;
    char shortbuf[8] = "";
    // Room for two fields and one prompt, so the valid numbers are 0 and 1 for fields and 0 for
    // the prompt.
    Form f(2, 1);
    EXPECT_FALSE(f.define_field(2, FieldType::Int16, 0, 0, &i, "", 3, ""));
    EXPECT_FALSE(f.define_field(0, FieldType::Float, 0, 0, &i, "", 3, ""));
    EXPECT_FALSE(f.define_field(0, FieldType::Int16, 0, 0, &r, "", 3, ""));
    // The text of a date is eight characters and needs a ninth byte for its terminator, as the
    // nine-byte buffers of the other tests have.
    EXPECT_FALSE(f.define_field(0, FieldType::Date, 0, 0, kit::TextBuffer{shortbuf, sizeof shortbuf}, "", 8, ""));
    // The cast gives the null pointer its type, so the definition fails for being null and not for
    // a storage kind that does not match.
    EXPECT_FALSE(f.define_field(0, FieldType::Int16, 0, 0, static_cast<int16_t*>(nullptr), "", 3, ""));
    EXPECT_FALSE(f.define_field(0, FieldType::Int16, 0, 0, &i, "", 0, ""));
    EXPECT_FALSE(f.define_prompt(1, 0, 0, "x", 1));
    EXPECT_FALSE(f.protect_field(5));
}

TEST_F(KitForm, TextPictureAndBufferLimits) {
    // A buffer exactly as long as the field gets no terminator; '9' cells take digits only.
    char code[4] = {'A', 'B', 'C', 'D'};
    Form f(1, 0);
    // The picture covers three of the four cells: 1 and 2 fall on '9' cells and the a on the 'X'.
    // The b goes into the cell beyond the picture, which takes a letter.
    f.define_field(0, FieldType::Text, 1, 1, kit::TextBuffer{code, sizeof code}, "9X9", 4, "");
    type("1a2b");
    EXPECT_EQ(run(f, {keys::ENTER}), kit::FORM_ACCEPTED);
    // The length is given because the text fills all four bytes and nothing ends it; reading it as
    // a C string would run past the array.
    EXPECT_EQ(std::string(code, 4), "1a2b");

    char one[2] = "Q";
    Form g(1, 0);
    g.define_field(0, FieldType::Char, 1, 1, kit::TextBuffer{one, sizeof one}, "", 1, "");
    type("xyz");
    EXPECT_EQ(run(g, {keys::ENTER}), kit::FORM_ACCEPTED);
    // There is one cell and the cursor cannot go beyond it, so each character replaces the one
    // before and the last stays.
    EXPECT_STREQ(one, "z");
}

}  // namespace

namespace {

// F10 is taken by the menus of several desktop terminals: Ctrl+S accepts as well, from any field,
// and so does Enter on the last field; each takes the value being typed.
TEST_F(KitForm, CtrlSAndEnterOnTheLastFieldAcceptLikeF10) {
    struct Case {
        const char* name;
        std::vector<int> keys;  // after "7" typed into the first field
        int result;
        int16_t first, second;
    };
    const Case cases[] = {
        {"Ctrl+S on the first field", {kit::FORM_ACCEPT_KEY}, kit::FORM_ACCEPTED, 7, 30},
        {"F10 on the first field", {keys::F10}, kit::FORM_ACCEPTED, 7, 30},
        {"Enter, then Enter on the last", {keys::ENTER, '8', keys::ENTER}, kit::FORM_ACCEPTED, 7, 8},
        {"Enter, then Ctrl+S on the last", {keys::ENTER, '9', kit::FORM_ACCEPT_KEY}, kit::FORM_ACCEPTED, 7, 9},
        {"Esc", {keys::ESC}, kit::FORM_ABANDONED, 20, 30},
    };
    // Every script starts with a 7 in the first field. The accepting keys store it without a
    // separate move off the field, while Esc drops it and the 20 remains.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int16_t first = 20, second = 30;
        Form f(2, 0);
        ASSERT_TRUE(f.define_field(0, FieldType::Int16, 2, 2, &first, "", 3, "First: "));
        ASSERT_TRUE(f.define_field(1, FieldType::Int16, 3, 2, &second, "", 3, "Second: "));
        std::vector<int> script = {'7'};
        script.insert(script.end(), c.keys.begin(), c.keys.end());
        EXPECT_EQ(run(f, script), c.result);
        EXPECT_EQ(screen.keys_left(), 0u);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

// F1 shows the form's help and the form goes on where it was; '?' does so where the field cannot
// take a '?', and is typed where it can. A form without help takes F1 as no key at all.
TEST_F(KitForm, TheHelpKeyShowsTheFormsHelpAndQuestionMarksGoWhereTheyCanBeTyped) {
    int16_t number = 5;
    char text[9] = "ab";
    Form f(2, 0);
    ASSERT_TRUE(f.define_field(0, FieldType::Int16, 2, 2, &number, "", 3, "Number: "));
    ASSERT_TRUE(f.define_field(1, FieldType::Text, 3, 2, kit::TextBuffer{text, sizeof text}, "", 8, "Text: "));
    int helps = 0;
    // The count of three comes from F1 and '?' in the number field and F1 in the text field; the
    // '?' typed in the text field is a character and opens nothing.
    f.set_help([&] {
        if (++helps == 1) {
            EXPECT_TRUE(cursor_at(2, 10)) << "the help opens over the form as it stands";
        }
    });
    EXPECT_EQ(run(f, {keys::F1, '?', '6', keys::ENTER, keys::END, '?', keys::F1, keys::ENTER}), kit::FORM_ACCEPTED);
    EXPECT_EQ(helps, 3);
    EXPECT_EQ(screen.beeps, 0) << "no '?' was refused";
    EXPECT_EQ(number, 6);
    EXPECT_STREQ(text, "ab?");  // End stands past the last character

    Form bare(1, 0);
    ASSERT_TRUE(bare.define_field(0, FieldType::Int16, 2, 2, &number, "", 3, "Number: "));
    // With no help set, F1 is passed over: it neither ends the form nor changes the 6 left by the
    // first form, and F10 then accepts.
    EXPECT_EQ(run(bare, {keys::F1, keys::F10}), kit::FORM_ACCEPTED);
    EXPECT_EQ(number, 6);
}

}  // namespace
