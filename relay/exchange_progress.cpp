/*
 * Stands between the line engine and the exchange window for as long as one exchange lasts. The
 * engine reports through the observer calls: finished frames and ticks of waiting move the window,
 * and stop_asked answers from the keyboard. The last step is kept even while the window is hidden,
 * so a window opening late starts with the right figures.
 */
#include "relay/exchange_progress.h"

#include <algorithm>
#include <cmath>

#include "kit/screen.h"
#include "message_names.h"
#include "os/ticks.h"
#include "protocol/frame_trace.h"
#include "protocol/line_engine.h"
#include "screen/conventions.h"
#include "text/catalog.h"
#include "text/shown_text.h"

// The window is made but not yet shown. The engine's former observer is kept for finish to put
// back, so nested watches must end in reverse order.
ExchangeProgress::ExchangeProgress(RelayContext& relay, std::string what, std::string where)
    : engine_(relay.engine), start_(os::clock().ticks()) {
    window_.emplace(std::move(what), std::move(where));
    if (engine_) {
        previous_ = engine_->observer;
        engine_->observer = this;
    }
}

ExchangeProgress::~ExchangeProgress() { finish(); }

// May be called twice, as the destructor does after an explicit call: engine_ is null by then, so
// nothing is restored or told again. The window goes before the error is shown.
void ExchangeProgress::finish() {
    if (engine_) engine_->observer = previous_;
    FrameTrace* trace = engine_ ? engine_->trace : nullptr;
    engine_ = nullptr;
    window_.reset();
    // A trace that stopped during the exchange is told now, once: the run goes on untraced.
    if (trace && trace->take_failure_news())
        show_error(text::program_text(msg::TRACE_FAILED),
                   std::vector<std::string>{text::screen_text(trace->path() + ": " + trace->failure())});
}

void ExchangeProgress::show_when_due(unsigned silent) {
    if (!window_ || window_->shown() || os::clock().ticks() - start_ < EXCHANGE_SHOW_AFTER_TICKS) return;
    // A finished frame passes a silence of 0, so in this mode only a tick can open the window.
    if (when_silent_ && silent < EXCHANGE_COUNTDOWN_AFTER_TICKS) return;
    window_->show();
    if (step_.frames > 0) window_->frames(step_.frames, step_.frames_total, step_.bytes, step_.bytes_total);
}

void ExchangeProgress::frame_done(const ExchangeStep& step) {
    step_ = step;
    waiting_answer_ = false;
    show_when_due();
    if (!window_) return;
    if (step.frames > 0) window_->frames(step.frames, step.frames_total, step.bytes, step.bytes_total);
    window_->countdown(-1);
}

void ExchangeProgress::tick(int ticks_left) {
    // With byte_tries at 54 and 40 ticks left, the silence is 14 ticks. A negative ticks_left
    // means no answer is awaited and gives 0.
    unsigned silent =
        engine_ && ticks_left >= 0 && engine_->byte_tries > ticks_left ? engine_->byte_tries - unsigned(ticks_left) : 0;
    show_when_due(silent);
    waiting_answer_ = ticks_left >= 0;
    if (!window_) return;
    // The last tick before giving up still counts as a second left.
    if (ticks_left >= 0 && silent >= EXCHANGE_COUNTDOWN_AFTER_TICKS)
        window_->countdown(std::max(1, int(std::ceil(ticks_left / os::TICKS_PER_SECOND))));
    else
        window_->countdown(-1);
}

// Once given, the request stands. Whether an answer was awaited is noted at that moment, for
// frames_sent to count the frame already out: 2 done and one waiting make 3.
bool ExchangeProgress::stop_asked() {
    if (!stopped_ && ((stop_on_key_ && kit::key_waiting()) || (window_shown() && kit::escape_waiting()))) {
        stopped_ = true;
        stopped_waiting_ = waiting_answer_;
    }
    return stopped_;
}
