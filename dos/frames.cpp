// The virtual PC's side of the DOS build's system tests: the frames the intro
// shows on the host, as CRCs or as a search for the frame on a screenshot.
//
//   phosphor-dos-frames crcs LAST FILE
//       CRC-32 of frames 1 to LAST, each over the frame's 64,000 bytes and
//       then the 768 DAC bytes loaded at that point, 4 bytes a CRC, least
//       significant byte first: what RECORD.COM writes to FRAMES.CRC.
//   phosphor-dos-frames match SCREEN.ppm LAST
//       Finds the frame among 1 to LAST that the screenshot (a binary PPM of
//       the display, any whole scale of 320 x 200) shows, by the colour at
//       the centre of every source pixel. Prints the frame and how many
//       pixels differ; fails unless nearly all pixels match.
//   phosphor-dos-frames com PROGRAM.COM ADVERT OUT.COM
//       The DOS program with the packed advert block of ADVERT (any file
//       that carries one) instead of its own, as phosphor-make makes NAME.COM.
// With --advert FILE before the mode, crcs and match run the advert FILE
// carries instead of the built-in one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/crc32.hpp"
#include "host/advert/advert_file.hpp"
#include "platform/pc.hpp"
#include "platforms/virtual_pc/machine.hpp"

namespace {

using platform::dac_bytes;
using platform::screen_bytes;
using platform::screen_height;
using platform::screen_width;
using virtual_pc::Machine;
using virtual_pc::Service;

// The advert the intro plays: the built-in one unless --advert names one.
advert::Block played;

// Runs the intro for frames 1 to last and hands each shown frame, with the
// DAC at that moment, to the visitor; Esc is pressed at the poll after it.
template <typename Visit>
void run_frames(int last, Visit visit) {
    struct Watcher final : virtual_pc::Observer {
        Machine* machine;
        Visit* visit;
        int last;
        int frames = 0;
        void called(Service service, std::uint32_t, bool) override {
            if (service != Service::copy_to_video_memory) return;
            ++frames;
            if (frames <= last) (*visit)(frames, machine->video_memory(), machine->dac());
        }
        void before_keyboard_read(std::uint64_t) override {
            if (frames >= last) machine->receive_scan_code(platform::pc::esc_make_code);
        }
    };
    Machine machine;
    Watcher watcher;
    watcher.machine = &machine;
    watcher.visit = &visit;
    watcher.last = last;
    machine.set_observer(&watcher);
    virtual_pc::run_intro(machine, played.tables());
}

int write_crcs(int last, const char* path) {
    std::vector<std::uint8_t> out;
    run_frames(last, [&](int, const std::uint8_t* frame, const std::uint8_t* dac) {
        std::uint32_t crc = assets::crc32_update(assets::crc32_start, frame, screen_bytes);
        crc = assets::crc32_finish(assets::crc32_update(crc, dac, dac_bytes));
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(crc >> (8 * i)));
    });
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    return 0;
}

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// A binary PPM (P6) with 8-bit samples.
bool read_ppm(const char* path, Image& image) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    int max_value = 0;
    const bool header = std::fscanf(file, "P6 %d %d %d", &image.width, &image.height, &max_value) == 3 &&
                        max_value == 255 && std::fgetc(file) != EOF;
    if (header) {
        image.rgb.resize(std::size_t(image.width) * image.height * 3);
        if (std::fread(image.rgb.data(), 1, image.rgb.size(), file) != image.rgb.size()) image.width = 0;
    }
    std::fclose(file);
    return header && image.width >= screen_width && image.height >= screen_height;
}

int match_screen(const char* path, int last) {
    Image screen;
    if (!read_ppm(path, screen)) {
        std::fprintf(stderr, "cannot read the screenshot %s (a P6 PPM of at least 320 x 200)\n", path);
        return 1;
    }
    // The colour of every source pixel, sampled at its centre.
    std::vector<std::uint8_t> shown(screen_bytes * 3);
    for (int y = 0; y < screen_height; ++y) {
        const int sy = (2 * y + 1) * screen.height / (2 * screen_height);
        for (int x = 0; x < screen_width; ++x) {
            const int sx = (2 * x + 1) * screen.width / (2 * screen_width);
            std::memcpy(&shown[3 * (y * screen_width + x)],
                        &screen.rgb[3 * (std::size_t(sy) * screen.width + sx)], 3);
        }
    }
    int best_frame = 0;
    int best_differing = screen_bytes + 1;
    int first_x = -1, first_y = -1;
    run_frames(last, [&](int frame_number, const std::uint8_t* frame, const std::uint8_t* dac) {
        int differing = 0, fx = -1, fy = -1;
        for (int i = 0; i < screen_bytes && differing < best_differing; ++i) {
            const std::uint8_t* entry = dac + 3 * frame[i];
            for (int c = 0; c < 3; ++c) {
                // The emulator turns 6-bit DAC levels into 8-bit ones in its
                // own way, close to ours.
                const int expected = platform::pc::dac_to_8bit(entry[c]);
                if (std::abs(expected - shown[3 * i + c]) > 6) {
                    if (differing++ == 0) fx = i % screen_width, fy = i / screen_width;
                    break;
                }
            }
        }
        if (differing < best_differing) {
            best_differing = differing, best_frame = frame_number, first_x = fx, first_y = fy;
        }
    });
    std::printf("best frame %d: %d of %d pixels differ", best_frame, best_differing, screen_bytes);
    if (best_differing > 0) std::printf(", the first at x %d, y %d", first_x, first_y);
    std::printf("\n");
    // The emulator may show a frame while the next one is being copied in.
    return best_differing <= screen_bytes / 50 ? 0 : 1;
}

}  // namespace

bool read_advert(const char* path, advert::Block& block) {
    std::string error;
    if (advert::read_advert_file(path, block, error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

int replace_advert(const char* program_path, const char* advert_path, const char* out_path) {
    advert::Block block;
    if (!read_advert(advert_path, block)) return 1;
    std::FILE* in = std::fopen(program_path, "rb");
    std::vector<std::uint8_t> program;
    for (int c; in != nullptr && (c = std::fgetc(in)) != EOF;) program.push_back(std::uint8_t(c));
    if (in == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", program_path);
        return 1;
    }
    std::fclose(in);
    std::string error;
    if (!advert::replace_packed(program, block, program_path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(out_path, "wb");
    if (out == nullptr || std::fwrite(program.data(), 1, program.size(), out) != program.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", out_path);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    played = advert::builtin_advert();
    if (argc > 2 && std::string(argv[1]) == "--advert") {
        if (!read_advert(argv[2], played)) return 1;
        argc -= 2;
        argv += 2;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "com" && argc == 5) return replace_advert(argv[2], argv[3], argv[4]);
    if (mode == "crcs" && argc == 4) return write_crcs(std::atoi(argv[2]), argv[3]);
    if (mode == "match" && argc == 4) return match_screen(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr,
                 "usage: %s [--advert FILE] crcs LAST FILE | [--advert FILE] match SCREEN.ppm LAST\n"
                 "       %s com PROGRAM.COM ADVERT OUT.COM\n",
                 argv[0], argv[0]);
    return 2;
}
