/*
 * Tells whether a status bit shows an alarm by searching a fixed list for its set text; a clear
 * bit or unused entry never does.
 */
#include "catalogue/alarm_states.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr uint16_t ALARM_TEXTS[] = {105, 161, 162, 163, 164, 165, 171, 173, 175,
                                    371, 372, 373, 374, 375, 376, 377, 378, 379};
}  // namespace

bool alarm_state(const OptionEntry& entry, bool set) {
    return set && entry.label != 0 &&
           std::find(std::begin(ALARM_TEXTS), std::end(ALARM_TEXTS), entry.set_text) != std::end(ALARM_TEXTS);
}
