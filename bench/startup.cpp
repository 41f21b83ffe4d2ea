// Start-up work: both message catalogues loaded and the background window opened and drawn.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "kit/headless.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "text/catalog.h"

static void BM_StartUp(benchmark::State& state) {
    if (chdir(TELVARA_BUILD_DIR "/suite/KVX") != 0) {
        state.SkipWithError("no module directory");
        return;
    }
    kit::HeadlessBackend screen;
    kit::set_backend(&screen);
    for (auto _ : state) {
        text::load_catalogs('E');
        kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, "vacia.win"));
        print_title(w, 1);
        kit::flush();
        benchmark::DoNotOptimize(screen.presents);
    }
    kit::set_backend(nullptr);
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
