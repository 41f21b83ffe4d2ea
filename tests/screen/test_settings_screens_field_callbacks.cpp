// The settings form's field callbacks on a small form of the kit, in the settings window.
#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/records.h"
#include "catalogue/rule_for_model.h"
#include "catalogue/value_rules.h"
#include "kit/form.h"
#include "kit/headless.h"
#include "message_names.h"
#include "screen/window_library.h"
#include "settings/screens/field_callbacks.h"
#include "support/paths.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

class FieldCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(data_file(""));
        kit::set_backend(&screen);
        text::load_catalogs('I');
        window = kit::OwnedWindow(open_library_window(WINDOW_LIBRARY, "entrada.win"));
        context.window = window;
        context.display_kind = 'C';
        context.model = model;
        std::strcpy(model, "KVX1*0*A");
        std::memset(group_p_storage, 0, sizeof group_p_storage);
    }
    void TearDown() override {
        window.reset();
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
    }
    // The help line: what follows message 10 on its row.
    std::string range_text() {
        int row, col;
        const char* lead = text::program_text(msg::RANGE_LEAD, &row, &col);
        std::string line = screen.text(row, col, 60);
        std::string after = line.substr(std::strlen(lead));
        while (!after.empty() && after.back() == ' ') after.pop_back();
        return after;
    }
    int help_row() {
        int row, col;
        text::program_text(msg::BLANK_HELP_LINE, &row, &col);
        return row;
    }
    // The whole help line, without the blanks around it.
    std::string help_text() {
        std::string line = screen.text(help_row(), 1, 78);
        size_t b = line.find_first_not_of(' ');
        if (b == std::string::npos) return {};
        return line.substr(b, line.find_last_not_of(' ') - b + 1);
    }
    kit::HeadlessBackend screen;
    std::unique_ptr<ChangeDir> cd;
    kit::OwnedWindow window;
    SettingsFormContext context;
    char model[17] = {};
};

TEST_F(FieldCallbacks, TheFormKeepsAcceptedValuesAndPutsBackRefusedOnes) {
    GroupRecord& p = *find_group('P');
    context.items = {&p.items[0], &p.items[2], &p.items[3]};
    float* pickup = static_cast<float*>(p.items[0].value);
    int16_t* delay = static_cast<int16_t*>(p.items[2].value);
    float* dial = static_cast<float*>(p.items[3].value);
    *pickup = 15.0f;
    *delay = 20;
    *dial = 0.5f;
    kit::Form form(3, 0);
    form.define_field(0, kit::FieldType::Float, 5, 2, pickup, "%.2f", 5, "Pickup ");
    form.define_field(1, kit::FieldType::Int16, 6, 2, delay, "", 3, "Delay ");
    form.define_field(2, kit::FieldType::Float, 7, 2, dial, "%.3f", 6, "Dial ");
    install_field_callbacks(form, context);

    std::vector<std::string> ranges, help;
    std::vector<int> cursor_rows;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        ranges.push_back(range_text());
        help.push_back(help_text());
        cursor_rows.push_back(s.grid().cursor_row);
    };
    using namespace kit::keys;
    screen.push_text("1.99");
    screen.push_key(DOWN);  // below the pickup's minimum: refused, the cursor stays
    screen.push_text("2");
    screen.push_key(DOWN);  // the minimum itself stands
    screen.push_text("501");
    screen.push_key(DOWN);  // above 500: refused
    screen.push_text("500");
    screen.push_key(DOWN);
    screen.push_key(F10);
    EXPECT_EQ(form.run(window), kit::FORM_ACCEPTED);
    EXPECT_FLOAT_EQ(*pickup, 2.0f);
    EXPECT_EQ(*delay, 500);
    EXPECT_FLOAT_EQ(*dial, 0.5f);
    // The range on the help line while each field was edited.
    EXPECT_EQ(ranges.front(), "2.00 / 90.00");
    // Still the pickup after the refusal, which says why with the range.
    EXPECT_EQ(help[5], "Out of range: 2.00 / 90.00");
    EXPECT_EQ(cursor_rows[5], 5);
    EXPECT_EQ(ranges[7], " 10 / 500");
    EXPECT_EQ(ranges.back(), "0.100 / 99.00");
    // The numbers of the range are in the value colour of a colour display.
    int row, col;
    const char* lead = text::program_text(msg::RANGE_LEAD, &row, &col);
    EXPECT_EQ(screen.cell(row, col + int(std::strlen(lead))).attr, kit::colour_attribute(28));
}

TEST_F(FieldCallbacks, LimitsInAndJustOut) {
    GroupRecord& p = *find_group('P');
    kit::Form form(1, 0);
    struct Case {
        int item;
        float real;
        int16_t word;
        int accepted;
    } cases[] = {{0, 2.0f, 0, 1}, {0, 90.0f, 0, 1}, {0, 1.99f, 0, 0}, {0, 90.01f, 0, 0},
                 {3, 0.1f, 0, 1}, {3, 0.09f, 0, 0}, {1, 0, 2, 1},     {1, 0, 60, 1},
                 {1, 0, 1, 0},    {1, 0, 61, 0},    {7, 0, 40, 1},    {7, 0, 246, 0}};
    for (const auto& c : cases) {
        context.items = {&p.items[c.item]};
        ASSERT_EQ(on_field_enter(context, form, 0), 0);
        if ((p.items[c.item].kind & KIND_MASK) == KIND_REAL)
            std::memcpy(p.items[c.item].value, &c.real, 4);
        else
            std::memcpy(p.items[c.item].value, &c.word, 2);
        EXPECT_EQ(on_field_exit(context, form, 0), c.accepted) << "item " << c.item << " " << c.real << " " << c.word;
    }
}

// Rules and items of the test's own, for what the family's catalogue does not use.
float allowed[] = {1.5f, 2.5f};
const RealRule special_rule = {-1.0f, 0.0f, 10.0f, 0.0f, 2, allowed, validate_real, 0};
const RealRule empty_list_rule = {0.0f, 0.0f, 10.0f, 0.0f, 0, nullptr, validate_real, 0};
const TextRule any_text = {3, 0, 255, 'A', 0, nullptr, validate_text, 0};
const TextRule letters = {3, 'A', 'Z', 'A', 0, nullptr, validate_text, 0};
const RealRule variants[] = {{0, 1.0f, 5.0f, 2.0f, 0, nullptr, validate_real, 'A'},
                             {0, 10.0f, 50.0f, 20.0f, 0, nullptr, validate_real, 'B'}};

TEST_F(FieldCallbacks, SpecialValuesListsAndTexts) {
    float real = 0;
    char text[4] = "ab";
    ItemDescriptor special{KIND_REAL | SPECIAL_ALLOWED, 1, 1, 4, &real, &special_rule, nullptr, nullptr, 40, 0, 0, 0};
    ItemDescriptor both{
        KIND_REAL | SPECIAL_ALLOWED | FROM_LIST, 1, 1, 4, &real, &special_rule, nullptr, nullptr, 40, 0, 0, 0};
    ItemDescriptor empty{KIND_REAL | FROM_LIST, 1, 1, 4, &real, &empty_list_rule, nullptr, nullptr, 40, 0, 0, 0};
    ItemDescriptor open_text{KIND_TEXT, 1, 3, 3, text, &any_text, nullptr, nullptr, 40, 0, 0, 0};
    ItemDescriptor letter_text{KIND_TEXT, 1, 3, 3, text, &letters, nullptr, nullptr, 40, 0, 0, 0};
    kit::Form form(1, 0);
    auto exit_with = [&](ItemDescriptor& item, float v) {
        context.items = {&item};
        on_field_enter(context, form, 0);
        real = v;
        return on_field_exit(context, form, 0);
    };
    // The special value passes outside the limits, and shows on the help line first.
    EXPECT_EQ(exit_with(special, -1.0f), 1);
    EXPECT_EQ(range_text(), " -1.00 , 0.00 / 10.00");
    EXPECT_EQ(exit_with(special, 11.0f), 0);
    EXPECT_EQ(help_text(), "Out of range: -1.00 , 0.00 / 10.00");  // the refusal gives the range
    // With a list as well, only list values count: the special value too is refused.
    EXPECT_EQ(exit_with(both, -1.0f), 0);
    EXPECT_EQ(exit_with(both, 2.5f), 1);
    EXPECT_EQ(exit_with(both, 3.0f), 0);
    EXPECT_EQ(help_text(), "Not one of the allowed values");
    // An empty list refuses everything.
    for (float v : {0.0f, 5.0f, 10.0f}) EXPECT_EQ(exit_with(empty, v), 0);

    // A text rule with limits 0 and 255 writes nothing after message 20 and passes any code.
    context.items = {&open_text};
    std::memcpy(text, "\x80\xFF", 3);
    on_field_enter(context, form, 0);
    EXPECT_EQ(screen.text(help_row(), 1, 78), std::string(78, ' '));
    EXPECT_EQ(on_field_exit(context, form, 0), 1);
    EXPECT_EQ(std::string(text, 3), "\x80\xFF ");  // filled with blanks to its 3 characters
    // Other limits are shown and checked on every character.
    context.items = {&letter_text};
    on_field_enter(context, form, 0);
    EXPECT_EQ(range_text(), " A / Z");
    std::memcpy(text, "AB\0", 3);
    EXPECT_EQ(on_field_exit(context, form, 0), 0);  // the blank that fills the third character is below 'A'
    EXPECT_EQ(help_text(), "Out of range: A / Z");
    std::memcpy(text, "ABC", 3);
    EXPECT_EQ(on_field_exit(context, form, 0), 1);
    // A text of one character is not filled.
    char one[2] = {'Q', 0};
    ItemDescriptor single{KIND_TEXT, 1, 1, 1, one, &letters, nullptr, nullptr, 40, 0, 0, 0};
    context.items = {&single};
    on_field_enter(context, form, 0);
    EXPECT_EQ(on_field_exit(context, form, 0), 0);  // the rule checks 3 characters: the NUL after Q fails
    EXPECT_EQ(one[1], 0);
}

TEST_F(FieldCallbacks, TheRuleVariantFollowsTheModelsCharacter) {
    float real = 0;
    ItemDescriptor item{KIND_REAL, 1, 1, 4, &real, variants, nullptr, nullptr, 40, 0, 7, 2};
    kit::Form form(1, 0);
    context.items = {&item};
    std::strcpy(model, "KVX1*0*B");
    EXPECT_EQ(rule_for_model(item, model), &variants[1]);
    on_field_enter(context, form, 0);
    EXPECT_EQ(range_text(), "10.00 / 50.00");
    real = 20.0f;
    EXPECT_EQ(on_field_exit(context, form, 0), 1);
    std::strcpy(model, "KVX1*0*A");
    EXPECT_EQ(rule_for_model(item, model), &variants[0]);
    // No variant for the model: the help line stays blank and the first record checks.
    std::strcpy(model, "KVX1*0*C");
    EXPECT_EQ(rule_for_model(item, model), nullptr);
    on_field_enter(context, form, 0);
    EXPECT_EQ(screen.text(help_row(), 1, 78), std::string(78, ' '));
    real = 20.0f;
    EXPECT_EQ(on_field_exit(context, form, 0), 0);
    real = 3.0f;
    EXPECT_EQ(on_field_exit(context, form, 0), 1);
    // Kinds without a rule layout have none.
    ItemDescriptor option{KIND_OPTION, 1, 1, 2, &real, nullptr, nullptr, nullptr, 40, 0, 0, 0};
    EXPECT_EQ(rule_for_model(option, model), nullptr);
}

}  // namespace
