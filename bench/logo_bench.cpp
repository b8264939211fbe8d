// The logo fitter's cost for a sysop's usual logo (300 x 48) and for a
// picture far larger than the area (1000 x 1000): reading the file, and
// fitting it with each dither. The maker page refits on every change of an
// option, so a fit should stay well under its 100 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "host/logo/decode.hpp"
#include "host/logo/logo.hpp"
#include "support/logo_cases.hpp"
#include "support/logo_files.hpp"

namespace {

struct Picture {
    const char* name;
    logo::Image (*draw)();
};
// The third fills the whole area with a photograph's thousands of colours:
// the most work for the palette.
const Picture pictures[] = {{"300x48", logo_cases::gradient_art},
                            {"1000x1000", logo_cases::large_art},
                            {"384x92 photo", [] { return logo_cases::photo_art(384, 92); }}};

void decode(benchmark::State& state) {
    const Picture& picture = pictures[state.range(0)];
    const auto file = logo_files::encode_png(picture.draw(), {PNG_COLOR_TYPE_RGB_ALPHA, 8});
    for (auto _ : state) {
        logo::Image image;
        std::string error;
        benchmark::DoNotOptimize(logo::decode(file.data(), file.size(), image, error));
    }
    state.SetLabel(std::string(picture.name) + " RGBA PNG, " + std::to_string(file.size()) + " bytes");
}

void fit(benchmark::State& state) {
    const Picture& picture = pictures[state.range(0)];
    const logo::Image image = picture.draw();
    logo::Options options;
    options.dither = logo::Dither(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(logo::fit(image, options));
    const char* dithers[] = {"none", "ordered", "diffuse"};
    state.SetLabel(std::string(picture.name) + ", dither " + dithers[state.range(1)]);
}

BENCHMARK(decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(fit)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
