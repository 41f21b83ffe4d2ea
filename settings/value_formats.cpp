/*
 * Builds printf formats for item values and shortens option labels. number_format prints no value
 * itself: it writes a format whose width follows from the rule's max.
 */
#include "settings/value_formats.h"

#include <cmath>
#include <cstdio>

#include "catalogue/records.h"
#include "catalogue/value_rules.h"

namespace {

// The width digit of an integer format: the digits of |max|, 1 for a max of 0.
int integer_width(double max) {
    double m = std::fabs(max);
    // The test keeps zero away from log10; 99 gives 2 and 100 gives 3.
    return m > 0 ? int(std::log10(m)) + 1 : 1;
}

}  // namespace

void number_format(char* out, size_t size, int kind, const void* rule, bool small_min_widens) {
    switch (kind) {
        case KIND_REAL: {
            const RealRule* r = static_cast<const RealRule*>(rule);
            // Tested first, so a min of exactly 0 gets two decimals and no width.
            if (!r || r->min == 0) {
                std::snprintf(out, size, "%%.2f");
                break;
            }
            double m = std::fabs(double(r->max));
            // Min 2 and max 90 give "%5.2f"; min 0.1 gives "%6.3f" when widened, "%5.3f"
            // otherwise.
            int w = (m > 0 ? int(std::fabs(std::log10(m))) : 0) + 4, p = 2;
            if (r->min <= 0.2f) {
                p = 3;
                if (small_min_widens) ++w;
            }
            std::snprintf(out, size, "%%%1d.%1df", w, p);
            break;
        }
        case KIND_LONG:
            // A max of 250 gives "%3ld", no rule "%1ld".
            std::snprintf(out, size, "%%%1dld", rule ? integer_width(double(static_cast<const LongRule*>(rule)->max)) : 1);
            break;
        case KIND_WORD:
            std::snprintf(out, size, "%%%1dd", rule ? integer_width(double(static_cast<const WordRule*>(rule)->max)) : 1);
            break;
        case KIND_BYTE:
            std::snprintf(out, size, "%%%1dd", rule ? integer_width(double(static_cast<const ByteRule*>(rule)->max)) : 1);
            break;
        default: break;
    }
}

std::string option_text_before_bracket(std::string_view label) {
    // Without a bracket, find returns npos and substr keeps the whole label.
    return std::string(label.substr(0, label.find('[')));
}
