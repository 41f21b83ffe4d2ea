#pragma once
// Which states of a relay's status bits are alarms, to be set apart on the screen. The relay's
// data does not flag them: a status-bits item only names, per bit, a text for the bit set and one
// for it clear. In this family a set bit is the active state, and it is an alarm when its set text
// is one of the family's alarm texts: a trip ("Disparo", device messages 371 to 379), a failure
// ("Fallo": self-diagnosis 171, 173, 175; trip circuit 105) or a pickup ("Arranque", 161 to 165).
// The breaker's position and the control's place are states, not alarms.
#include "catalogue/records.h"

// True when option `entry` of a status-bits item, with its bit `set`, shows an alarm.
bool alarm_state(const OptionEntry& entry, bool set);
