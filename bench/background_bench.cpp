// Each background pass, and the whole frame, over one full zoom cycle
// (frames 162 to 302), beside the per-pixel rules they implement and the
// floor: a memcpy of as many bytes as a frame writes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/builtin_advert.hpp"
#include "assets/picture.hpp"
#include "background/compose.hpp"
#include "background/waves.hpp"
#include "background/zoom.hpp"
#include "support/background_reference.hpp"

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
                text_layer[std::size_t(320 * r + j)] = std::uint8_t((border ? 0x40 : 0x20) | (ink ? 0x80 : 0));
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

void frame(benchmark::State& state) {
    Buffers b;
    for (auto _ : state)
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
    count_cycle(state, bytes_per_frame);
}

void frame_per_pixel(benchmark::State& state) {
    Buffers b;
    for (auto _ : state)
        for (int n = cycle_first; n <= cycle_last; ++n) {
            reference::background_frame(n, builtin::picture.data(), b.mosaic.data(), b.row_wave.data(),
                                        b.column_wave.data(), b.frame.data());
            reference::overlay(b.text_layer.data(), b.frame.data());
            std::memcpy(b.video.data(), b.frame.data(), frame_written);
            benchmark::ClobberMemory();
        }
    count_cycle(state, bytes_per_frame);
}

void memcpy_floor(benchmark::State& state) {
    std::vector<std::uint8_t> from(bytes_per_frame, 16);
    std::vector<std::uint8_t> to(bytes_per_frame);
    for (auto _ : state)
        for (int i = 0; i < cycle_frames; ++i) {
            std::memcpy(to.data(), from.data(), bytes_per_frame);
            benchmark::ClobberMemory();
        }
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

// Keeps each benchmark's time per cycle so that the ratios can be printed
// from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / multiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;

private:
    static double multiplier(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e9;
            case benchmark::kMicrosecond: return 1e6;
            case benchmark::kMillisecond: return 1e3;
            case benchmark::kSecond: return 1;
        }
        return 1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto& s = reporter.seconds;
    if (s.count("frame") && s.count("frame_per_pixel") && s.count("memcpy_floor")) {
        const double frame_us = s.at("frame") * 1e6 / cycle_frames;
        std::printf("\nwhole frame, mean over frames %d-%d: %.2f us\n", cycle_first, cycle_last, frame_us);
        std::printf("per-pixel rules / whole frame: %.1fx (target: at least 30x)\n",
                    s.at("frame_per_pixel") / s.at("frame"));
        std::printf("whole frame / memcpy of %zu bytes: %.2fx (target: at most 1.5x)\n", bytes_per_frame,
                    s.at("frame") / s.at("memcpy_floor"));
    }
    return 0;
}
