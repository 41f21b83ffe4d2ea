#pragma once
// Information records as the relay keeps them, for `--records N`: a list of events (code 'E'),
// a list of fault reports ('F') and one last-trip record ('S'), each in the relay's own byte
// layout. The relay answers the list request (operation "I", subcode "L": the kind's code and its
// mask) with status 0, the mask it took and the records, spread over as many frames as they need;
// the clear request ("I" "R", the code alone) empties the events.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frames.h"

namespace sim {

class InformationRecords {
public:
    // `events` event records and as many fault reports (each at most its kind's room), and the
    // last-trip record.
    explicit InformationRecords(int events);

    // The data of every reply frame to an "I" request (status, mask and the payload share of
    // each), or one frame with a refusal status.
    std::vector<Bytes> answer(const Frame& request);

    std::size_t events() const { return events_; }

    // The largest number of event records the relay holds.
    static constexpr int MAX_EVENTS = 200;

private:
    struct Kind {
        std::uint8_t code;
        std::vector<std::size_t> item_sizes;  // wire bytes of each item slot
        std::size_t records_per_frame;        // records of one reply frame
        bool clearable;
        std::vector<Bytes> records;  // each: every item slot's bytes, in slot order
    };
    Kind* find(std::uint8_t code);
    std::vector<Kind> kinds_;
    std::size_t events_ = 0;
};

}  // namespace sim
