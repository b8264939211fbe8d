// How fast phosphor-capture runs through frames it does not record, the
// work behind a capture of frames 999,999 to 1,000,000.
#include <benchmark/benchmark.h>

#include "host/recording/recorder.hpp"

namespace {

// Discards the pixels and only counts the calls, so encoding and file output add nothing to the
// measured time.
class CountingWriter final : public recording::FrameWriter {
   public:
    std::uint64_t frames = 0;
    void frame(std::uint64_t, const std::uint8_t*, const std::uint8_t*) override { ++frames; }
    void finish() override {}
    void publish() override {}
    std::string summary() const override { return {}; }
};

void run_to_frame(benchmark::State& state) {
    const auto last = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        CountingWriter writer;
        // Both ends of the range are the same frame, so with 20,000 the run passes through 19,999
        // frames before the one it records.
        const recording::Recording recording = recording::record({last, last}, {}, writer);
        benchmark::DoNotOptimize(recording.last_frame);
    }
    // A rate counter is divided by the measured time of all iterations together, so the frames
    // must be totalled over them too: 5 iterations of 20,000 frames in 0.1 s give 1,000,000 per
    // second.
    state.counters["frames_per_second"] =
        benchmark::Counter(double(last) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(run_to_frame)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
