// The text of TELVARA_MONITOR_HZ as the measurement screen reads it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "records/monitor_rate.h"

namespace {

// The value alone does not decide: "00000000000000010" would be 10 but is refused at seventeen
// characters, while "000" passes as zero, so length matters too. A comma serves as the decimal
// point, and zero is accepted although 0.05 is too small.
TEST(MonitorRate, TheVariableSetsZeroOrARateWithinItsBoundsAndNothingElse) {
    const struct {
        const char* text;
        std::optional<double> hz;
    } CASES[] = {
        {"10", 10.0},
        {"0", 0.0},
        {"000", 0.0},
        {"0.0", 0.0},
        {"2.5", 2.5},
        {"2,5", 2.5},
        {" 25 ", 25.0},
        {"1000", 1000.0},
        {"0.1", 0.1},
        {"1.", 1.0},
        {".5", 0.5},
        {"1000.0", 1000.0},
        // Out of bounds, or not a plain decimal number.
        {"1000.1", {}},
        {"0.05", {}},
        {"-1", {}},
        {"+5", {}},
        {"1e2", {}},
        {"inf", {}},
        {"nan", {}},
        {"0x10", {}},
        {"ten", {}},
        {"5 Hz", {}},
        {"1.2.3", {}},
        {".", {}},
        {"", {}},
        {"   ", {}},
        {"99999999999999999", {}},
        {"00000000000000010", {}},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        std::optional<double> hz = parse_monitor_rate(c.text);
        ASSERT_EQ(hz.has_value(), c.hz.has_value());
        // The assertion above has matched presence on both sides, so a parsed rate here means the
        // expected one can be dereferenced too.
        if (hz) {
            EXPECT_DOUBLE_EQ(*hz, *c.hz);
        }
    }
    EXPECT_EQ(DEFAULT_MONITOR_HZ, 10);
}

}  // namespace
