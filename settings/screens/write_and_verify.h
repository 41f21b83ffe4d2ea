#pragma once
// The settings screens' write of a group: the question with its list of changes, the write, the
// read-back (settings/write_check.h, write_then_read_back) and the window that lists what the
// relay holds otherwise than sent.
#include <string>

#include "catalogue/records.h"
#include "catalogue/value_origins.h"
#include "protocol/relay_context.h"
#include "settings/relay_copies.h"
#include "settings/write_check.h"

// Writes the group, asking with its list of changes first, then reads it back into a scratch
// copy whatever became of the write once its frames went out. The group keeps the values sent;
// `copies` takes what the relay was read to hold (its marks then follow the relay), and stays as
// it was when the read-back got no answer. Differing values are listed in a window. Returns the
// one line that tells the outcome (empty when the write was refused before the line with its
// own message), and whether the relay answered the read-back.
struct WriteOutcome {
    std::string line;
    bool read_back = false;
};
// Every value is checked by the rules of `model`, and a value `origins` does not know is not sent.
WriteOutcome write_and_verify(RelayContext& relay, GroupRecord& group, RelayCopies& copies, const char* model = nullptr,
                              const ValueOrigins* origins = nullptr);
