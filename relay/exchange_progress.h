#pragma once
// The progress of one exchange with the relay, on the screen: hung on the line's engine for the
// time of the exchange, it opens the exchange window once the exchange has lasted
// EXCHANGE_SHOW_AFTER_TICKS (a quick one shows nothing), moves its bar and count with each frame,
// counts down the seconds a silent relay has left, and takes Esc as the request to stop at the
// next frame boundary. While its window is not shown it leaves the keyboard alone, so a screen
// that polls the relay (the monitor) keeps its keys.
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/exchange_observer.h"
#include "protocol/relay_context.h"
#include "screen/exchange_window.h"

// Ticks an exchange runs before its window opens (about 0.16 s), and ticks of silence before the
// countdown shows (about 0.5 s).
constexpr uint32_t EXCHANGE_SHOW_AFTER_TICKS = 3;
constexpr unsigned EXCHANGE_COUNTDOWN_AFTER_TICKS = 9;

class ExchangeProgress : public ExchangeObserver {
public:
    // Watches the exchanges on `relay`'s engine (none offline) until it goes; `what` and `where`
    // as ExchangeWindow shows them.
    ExchangeProgress(RelayContext& relay, std::string what, std::string where);
    ~ExchangeProgress() override;
    ExchangeProgress(const ExchangeProgress&) = delete;
    ExchangeProgress& operator=(const ExchangeProgress&) = delete;

    void frame_done(const ExchangeStep& step) override;
    void tick(int ticks_left) override;
    bool stop_asked() override;

    // Whether Esc stopped it, and how far a write had come: the frames that went out whole.
    bool stopped() const { return stopped_; }
    const ExchangeStep& step() const { return step_; }
    unsigned frames_sent() const { return step_.frames + (stopped_waiting_ ? 1u : 0u); }
    bool window_shown() const { return window_ && window_->shown(); }
    // Ends the watch before the exchange's outcome is shown: the window goes, the engine has its
    // observer of before back, and a frame trace that stopped meanwhile is told in the error
    // window.
    void finish();
    // The window opens only when the relay has been silent for EXCHANGE_COUNTDOWN_AFTER_TICKS.
    void set_when_silent(bool only_then) { when_silent_ = only_then; }
    // Any key, window or not, asks to stop (the key is left for the screen that watches): a screen
    // that reads again and again until a key (the monitor) leaves the reading at hand at once.
    void set_stop_on_key(bool on_key) { stop_on_key_ = on_key; }

private:
    void show_when_due(unsigned silent = 0);

    LineEngine* engine_;
    ExchangeObserver* previous_ = nullptr;
    std::optional<ExchangeWindow> window_;
    uint32_t start_;
    ExchangeStep step_;
    bool waiting_answer_ = false;
    bool stopped_ = false;
    bool stopped_waiting_ = false;
    bool when_silent_ = false;
    bool stop_on_key_ = false;
};
