#pragma once
// Everything start-up settles for the run, in one object that the entry owns and hands down:
// each layer below gets the part it needs (the relay context, the model choice, the display
// kind), and nothing below reads it from anywhere else. The message catalogues are the text
// layer's own loaded state (text::program_catalog, text::device_catalog), loaded by start-up.
#include <memory>

#include "catalogue/value_origins.h"
#include "config/config.h"
#include "kit/window.h"
#include "link/relay_link.h"
#include "model/screens/model_selection.h"
#include "protocol/frame_trace.h"
#include "protocol/line_engine.h"
#include "protocol/relay_context.h"
#include "screen/window_library.h"
#include "settings/relay_copies.h"
#include "settings/relay_journal.h"
#include "settings/settings_files.h"

struct RunState {
    ConfigRecord config{};
    RunMode run_mode = MODE_RETURN;
    RelayLink link;
    // One line, one engine; large, so it lives on the heap.
    std::unique_ptr<LineEngine> engine = std::make_unique<LineEngine>();
    // The frame trace the engine writes to, when TELVARA_TRACE names one (app/start_trace.h).
    std::unique_ptr<FrameTrace> trace;
    RelayContext relay;  // its engine is set when the link opens
    // The journal of the run's writes, once the relay is known (online only).
    std::unique_ptr<RelayJournal> journal;
    ModelChoice model;
    // The current settings file name and header buffer, for the whole run.
    SettingsFiles settings_files;
    // What the relay was last read or written to hold, group by group, for the whole run.
    RelayCopies relay_copies;
    // What each settings group held when it was last read, written, saved or loaded: what
    // differs from it is neither on the relay nor in a file.
    RelayCopies kept_copies;
    // Where each settings group's values came from: none is known before a read, a load, or
    // (offline) the model's defaults.
    ValueOrigins origins;
    // The window library, read once at start-up; every window of the run is opened from it.
    std::unique_ptr<WindowLibrary> window_library;
    // The full-screen background window; the settings forms reuse it.
    kit::WindowId background_window = -1;
};
