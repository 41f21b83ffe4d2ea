#pragma once
// The relay's side of every exchange: it answers the frames addressed to it, keeps the state of
// a reply spread over several frames, of a write arriving in several frames and of a reply that
// waits for its confirmation echo, and plays the faults it was asked for.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "curves.h"
#include "faults.h"
#include "frames.h"
#include "information.h"
#include "line.h"
#include "relay_state.h"

namespace sim {

struct ServerOptions {
    std::uint8_t relay = 1;
    int split = 1;  // frames per read reply
    std::vector<Fault> faults;
    std::uint32_t seed = 1;
    InformationRecords* records = nullptr;  // --records: the relay holds information records
    CurveSupport* curves = nullptr;         // a curve group and commands besides the KVX groups
    bool multi_drop = false;                // one of several relays on the line: its log lines name it
    std::string state_out;                  // --state-out: the settings held, written after every stored write
};

class Server {
public:
    // The line is dead after a cut (the fault "cut"): frames that arrive now are lost.
    bool down() const;
    Server(Line& line, FrameLog& log, RelayState& state, ServerOptions options);

    // A frame on the line (the drop has logged it): answered when it is addressed to this
    // relay. False when the line is gone or the simulator is told to stop.
    bool on_frame(const Frame& frame);

private:
    enum class Waiting { NOTHING, CONTINUE, WRITE_CHUNK, CONFIRM };

    bool handle_request(const Frame& frame, bool continues_write);
    bool read_group(const Frame& frame);
    bool write_group(const Frame& frame, bool continues_write);
    bool finish_write(const Bytes& prefix, const Bytes& payload);
    bool activate_or_query(const Frame& frame);
    bool handle_confirm(const Frame& frame);
    bool answer_information(const Frame& frame);

    // A reply to the request in progress, with the faults of its exchange.
    bool send_reply(std::uint8_t kind, std::uint8_t sequence, const Bytes& data);
    // The last reply of an exchange: sent at once with `apply` done first, or, when the exchange
    // asks for confirmation, sent with FLAG_CONFIRM and `apply` kept until the echo is checked.
    bool send_final(const Bytes& data, std::function<void()> apply);
    bool send_raw(const char* tag, const Bytes& bytes);
    bool refuse(std::uint8_t status, const Bytes& mask_bytes = {});
    // The fault "cut" (line_cut.cpp): half the reply, then the line is dead for a while; frames
    // that come meanwhile are lost (see down(), and the line's Drop logs them DOWN).
    static constexpr double LINE_DOWN_SECONDS = 1.0;
    bool send_cut(const Bytes& wire);

    Line& line_;
    FrameLog& log_;
    std::string log_note_;  // "relay N" on a multi-drop line
    RelayState& state_;
    ServerOptions options_;
    std::mt19937 random_;
    double down_until_ = 0;  // the line is dead until then (monotonic seconds)

    unsigned requests_ = 0;
    FaultSet faults_;  // of the exchange in progress
    Frame request_;    // the last request frame of the exchange in progress
    Waiting waiting_ = Waiting::NOTHING;
    Bytes last_reply_;  // as it should have gone out, for a repeat request

    std::vector<Bytes> split_frames_;  // data of the remaining frames of a spread reply
    std::size_t split_next_ = 0;
    std::uint8_t split_sequence_ = 0;  // sequence of the frame last sent

    Bytes write_prefix_;
    Bytes write_payload_;
    std::uint8_t write_next_sequence_ = 0;

    Bytes confirm_expected_;
    Bytes confirm_final_;
    std::function<void()> confirm_apply_;
};

}  // namespace sim
