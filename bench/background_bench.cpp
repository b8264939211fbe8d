// Each background pass, and the whole frame, over one full zoom cycle
// (frames 162 to 302), beside the per-pixel rules they implement and the
// floor: a memcpy of as many bytes as a frame writes.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "assets/layout.hpp"
#include "background/compose.hpp"
#include "background/waves.hpp"
#include "background/zoom.hpp"
#include "support/background_reference.hpp"
#include "support/builtin_advert.hpp"

namespace {

namespace reference = background_reference;

constexpr int cycle_first = 162;
constexpr int cycle_last = 302;
constexpr int cycle_frames = cycle_last - cycle_first + 1;

// What one frame writes: the mosaic's 100 rows, both waves' 75 rows, the
// tiled frame, the window added into it and the copy to video memory.
constexpr std::size_t mosaic_written = 32000;
constexpr std::size_t wave_written = 24000;
constexpr std::size_t frame_written = 64000;
constexpr std::size_t window_written = 140 * 81;
constexpr std::size_t bytes_per_frame =
    mosaic_written + 2 * wave_written + frame_written + window_written + frame_written;

struct Buffers {
    std::vector<std::uint8_t> mosaic = std::vector<std::uint8_t>(64000);
    std::vector<std::uint8_t> row_wave = std::vector<std::uint8_t>(64000);
    std::vector<std::uint8_t> column_wave = std::vector<std::uint8_t>(80000);
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(80000);
    std::vector<std::uint8_t> text_layer = std::vector<std::uint8_t>(80000);
    std::vector<std::uint8_t> video = std::vector<std::uint8_t>(64000);

    Buffers() {
        // A layer like the window's: interior 20h, a border of 40h, some ink.
        for (int r = 0; r < 81; ++r)
            for (int j = 0; j < 140; ++j) {
                const bool border = r < 2 || r > 78 || j < 2 || j > 137;
                const bool ink = (r * 7 + j) % 13 == 0;
                text_layer[std::size_t(320 * r + j)] =
                    std::uint8_t((border ? 0x40 : 0x20) | (ink ? 0x80 : 0));
            }
    }
};

// The zoom state and wave phases of every frame of the cycle, as the frame
// loop has them when it starts that frame.
struct Cycle {
    background::ZoomState zoom[cycle_frames];
    background::WaveState waves[cycle_frames];

    Cycle() {
        background::ZoomState z = background::initial_zoom;
        background::WaveState w = background::initial_waves;
        for (int n = 1; n <= cycle_last; ++n) {
            if (n >= cycle_first) {
                zoom[n - cycle_first] = z;
                waves[n - cycle_first] = w;
            }
            background::step_zoom(z);
            w.row_wave_phase = std::uint16_t(w.row_wave_phase == 179 ? 0 : w.row_wave_phase + 1);
            w.column_wave_phase = std::uint16_t(w.column_wave_phase == 358 ? 0 : w.column_wave_phase + 2);
        }
    }
};

const Cycle& cycle() {
    static const Cycle the_cycle;
    return the_cycle;
}

void count_cycle(benchmark::State& state, std::size_t bytes_per_pass) {
    state.SetItemsProcessed(state.iterations() * cycle_frames);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * cycle_frames * std::int64_t(bytes_per_pass));
}

// ---- The passes ----------------------------------------------------------------

void render_mosaic(benchmark::State& state) {
    Buffers b;
    for (auto _ : state)
        for (int i = 0; i < cycle_frames; ++i) {
            background::render_mosaic(cycle().zoom[i], builtin::picture.data(), b.mosaic.data());
            benchmark::ClobberMemory();
        }
    count_cycle(state, mosaic_written);
}

void apply_row_wave(benchmark::State& state) {
    Buffers b;
    background::render_mosaic(cycle().zoom[0], builtin::picture.data(), b.mosaic.data());
    for (auto _ : state)
        for (int i = 0; i < cycle_frames; ++i) {
            background::WaveState waves = cycle().waves[i];
            background::apply_row_wave(waves, b.mosaic.data(), b.row_wave.data());
            benchmark::ClobberMemory();
        }
    count_cycle(state, wave_written);
}

void apply_column_wave(benchmark::State& state) {
    Buffers b;
    for (auto _ : state)
        for (int i = 0; i < cycle_frames; ++i) {
            background::WaveState waves = cycle().waves[i];
            background::apply_column_wave(waves, b.row_wave.data(), b.column_wave.data());
            benchmark::ClobberMemory();
        }
    count_cycle(state, wave_written);
}

void tile_frame(benchmark::State& state) {
    Buffers b;
    for (auto _ : state)
        for (int i = 0; i < cycle_frames; ++i) {
            background::tile_frame(b.column_wave.data(), b.frame.data());
            benchmark::ClobberMemory();
        }
    count_cycle(state, frame_written);
}

void overlay_text_layer(benchmark::State& state) {
    Buffers b;
    for (auto _ : state)
        for (int i = 0; i < cycle_frames; ++i) {
            background::overlay_text_layer(b.text_layer.data(), b.frame.data());
            benchmark::ClobberMemory();
        }
    count_cycle(state, window_written);
}

// ---- Whole frames --------------------------------------------------------------

// One zoom cycle of whole frames, the way the frame loop makes them.
inline void frame_cycle(Buffers& b) {
    for (int i = 0; i < cycle_frames; ++i) {
        background::WaveState waves = cycle().waves[i];
        background::render_mosaic(cycle().zoom[i], builtin::picture.data(), b.mosaic.data());
        background::apply_row_wave(waves, b.mosaic.data(), b.row_wave.data());
        background::apply_column_wave(waves, b.row_wave.data(), b.column_wave.data());
        background::tile_frame(b.column_wave.data(), b.frame.data());
        background::overlay_text_layer(b.text_layer.data(), b.frame.data());
        std::memcpy(b.video.data(), b.frame.data(), frame_written);
        benchmark::ClobberMemory();
    }
}

// The same frames pixel by pixel from the rules.
inline void per_pixel_cycle(Buffers& b) {
    for (int n = cycle_first; n <= cycle_last; ++n) {
        reference::background_frame(n, builtin::picture.data(), b.mosaic.data(), b.row_wave.data(),
                                    b.column_wave.data(), b.frame.data());
        reference::overlay(b.text_layer.data(), b.frame.data());
        std::memcpy(b.video.data(), b.frame.data(), frame_written);
        benchmark::ClobberMemory();
    }
}

// As many bytes as a frame writes, copied once per frame.
struct Floor {
    std::vector<std::uint8_t> from = std::vector<std::uint8_t>(bytes_per_frame, 16);
    std::vector<std::uint8_t> to = std::vector<std::uint8_t>(bytes_per_frame);
};

inline void floor_cycle(Floor& f) {
    for (int i = 0; i < cycle_frames; ++i) {
        std::memcpy(f.to.data(), f.from.data(), bytes_per_frame);
        benchmark::ClobberMemory();
    }
}

void frame(benchmark::State& state) {
    Buffers b;
    for (auto _ : state) frame_cycle(b);
    count_cycle(state, bytes_per_frame);
}

void frame_per_pixel(benchmark::State& state) {
    Buffers b;
    for (auto _ : state) per_pixel_cycle(b);
    count_cycle(state, bytes_per_frame);
}

void memcpy_floor(benchmark::State& state) {
    Floor f;
    for (auto _ : state) floor_cycle(f);
    count_cycle(state, bytes_per_frame);
}

BENCHMARK(render_mosaic)->Unit(benchmark::kMicrosecond);
BENCHMARK(apply_row_wave)->Unit(benchmark::kMicrosecond);
BENCHMARK(apply_column_wave)->Unit(benchmark::kMicrosecond);
BENCHMARK(tile_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(overlay_text_layer)->Unit(benchmark::kMicrosecond);
BENCHMARK(frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(frame_per_pixel)->Unit(benchmark::kMillisecond);
BENCHMARK(memcpy_floor)->Unit(benchmark::kMicrosecond);

// ---- The two ratios, paired ---------------------------------------------------

// On a shared machine a benchmark's time moves with the load from one run to
// the next, and the three figures of one run are taken seconds apart. So
// the ratios are measured in rounds: each round times the three sides one
// after the other, three times over, keeps each side's fastest sample (the
// one least disturbed), and takes both ratios from those; the median round
// is the figure. A sample lasts about as long on every side, some 20 ms.
double seconds_per_cycle(const std::function<void()>& one_cycle, int cycles) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < cycles; ++i) one_cycle();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / cycles;
}

struct Side {
    std::function<void()> one_cycle;
    int cycles_per_sample = 1;
    double fastest = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void print_spread(const char* what, std::vector<double> values, const char* target) {
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.2fx, range %.2f-%.2fx over %zu rounds (target: %s)\n", what, median(values),
                values.front(), values.back(), values.size(), target);
}

void paired_ratios(int rounds) {
    Buffers frame_buffers;
    Buffers per_pixel_buffers;
    Floor floor_buffers;
    Side sides[3] = {{[&] { frame_cycle(frame_buffers); }},
                     {[&] { per_pixel_cycle(per_pixel_buffers); }},
                     {[&] { floor_cycle(floor_buffers); }}};
    for (Side& side : sides) {
        const double once = seconds_per_cycle(side.one_cycle, 1);
        side.cycles_per_sample = std::max(1, int(0.02 / std::max(once, 1e-6)));
    }
    std::vector<double> speedup;
    std::vector<double> over_floor;
    double frame_fastest = 1e9;
    for (int r = 0; r < rounds; ++r) {
        for (Side& side : sides) side.fastest = 1e9;
        for (int sample = 0; sample < 3; ++sample)
            for (Side& side : sides)
                side.fastest =
                    std::min(side.fastest, seconds_per_cycle(side.one_cycle, side.cycles_per_sample));
        speedup.push_back(sides[1].fastest / sides[0].fastest);
        over_floor.push_back(sides[0].fastest / sides[2].fastest);
        frame_fastest = std::min(frame_fastest, sides[0].fastest);
    }
    std::printf("\nwhole frame, fastest round, mean over frames %d-%d: %.2f us\n", cycle_first, cycle_last,
                frame_fastest * 1e6 / cycle_frames);
    print_spread("per-pixel rules / whole frame", speedup, "at least 30x");
    print_spread("whole frame / memcpy of 219340 bytes", over_floor, "at most 1.5x");
}

// ---- Counted under callgrind ---------------------------------------------------

// One cycle of each side, each in a function of its own, for
//   valgrind --tool=callgrind build/default/bin/phosphor_bench --counted_cycle
// whose inclusive instruction counts do not depend on the machine's load.
// A first cycle of each, outside them, resolves the library calls.
__attribute__((noinline)) void counted_frame_cycle(Buffers& b) { frame_cycle(b); }
__attribute__((noinline)) void counted_per_pixel_cycle(Buffers& b) { per_pixel_cycle(b); }
__attribute__((noinline)) void counted_floor_cycle(Floor& f) { floor_cycle(f); }

void counted_cycles() {
    Buffers b;
    Floor f;
    frame_cycle(b);
    per_pixel_cycle(b);
    floor_cycle(f);
    counted_frame_cycle(b);
    counted_per_pixel_cycle(b);
    counted_floor_cycle(f);
}

// Sets the process on the core it runs on, so that the caches and the
// clock stay those of one core for the whole run.
void pin_to_this_core() {
    cpu_set_t one;
    CPU_ZERO(&one);
    const int core = sched_getcpu();
    if (core < 0) return;
    CPU_SET(core, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) std::printf("pinned to core %d\n", core);
}

}  // namespace

// Beside Google Benchmark's flags:
//   --ratio_rounds=N   rounds of the paired ratios (default 15, 0 for none)
//   --ratios_only      the paired ratios without the benchmarks
//   --counted_cycle    one cycle of each side for callgrind, nothing else
int main(int argc, char** argv) {
    int rounds = 15;
    bool benchmarks = true;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--counted_cycle") {
            counted_cycles();
            return 0;
        }
        if (arg == "--ratios_only")
            benchmarks = false;
        else if (arg.rfind("--ratio_rounds=", 0) == 0)
            rounds = std::atoi(arg.c_str() + std::strlen("--ratio_rounds="));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    pin_to_this_core();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (benchmarks) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (rounds > 0) paired_ratios(rounds);
    return 0;
}
