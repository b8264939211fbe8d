// The typewriter and the page fade as the real intro runs them on the
// virtual PC: which frame types which byte, which frames fade, the palette
// as the DAC receives it, and the composed window on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "assets/layout.hpp"
#include "control/intro.hpp"
#include "platforms/virtual_pc/machine.hpp"
#include "support/builtin_advert.hpp"
#include "support/case_names.hpp"
#include "support/made_advert.hpp"
#include "text_window/text_window.hpp"

namespace {
using text_window::Typewriter;
using virtual_pc::Machine;
using virtual_pc::Service;

// A page of six lines types 121 bytes and fades for 63 frames, but its last fade frame is also the
// next page's first typing frame, so a page takes 183 frames and the four pages 4 x 183 = 732.
constexpr int pass_frames = 732;
// The layer offset of x 2, y 10: 320 * 10 + 2.
constexpr int first_cell = 3202;

// Both ends of each range are included. A page's fade_last equals the next page's typed_first,
// because that one frame does both.
struct PageTiming {
    int page;
    int first_byte, last_byte;
    int typed_first, typed_last;
    int fade_first, fade_last;
};

// Frames count from 1, the first frame shown.
constexpr std::array<PageTiming, 4> timing{{
    {1, 0, 120, 1, 121, 122, 184},
    {2, 121, 241, 184, 304, 305, 367},
    {3, 242, 362, 367, 487, 488, 550},
    {4, 363, 483, 550, 670, 671, 733},
}};
constexpr int passes = 2;
// 733 + 732 = 1465, the last fade frame of the second pass, so each frame of the first pass has
// its counterpart one pass later.
constexpr int frames_run = timing[3].fade_last + pass_frames;

// Only the frame numbers move; the byte positions stay, since each pass types the same message
// from byte 0.
PageTiming in_pass(const PageTiming& t, int pass) {
    const int d = pass_frames * pass;
    return {t.page,           t.first_byte,     t.last_byte,    t.typed_first + d,
            t.typed_last + d, t.fade_first + d, t.fade_last + d};
}

// Holds copies, not references, because control::program is one global state that goes on changing
// from frame to frame.
struct Frame {
    Typewriter before{};  // as the frame's palette upload finds it
    Typewriter after{};   // as the frame is presented
    std::array<std::uint8_t, platform::dac_bytes> sent{};
    int palette_loads = 0;
    std::uint32_t layer_sum = 0;
    int ink_bytes = 0;
};

// Watches the run: the DAC right after each frame's upload, the typewriter
// on both sides of the frame's text step, the layer as it is overlaid.
class Recorder : public virtual_pc::Observer {
   public:
    explicit Recorder(Machine& machine, int last_frame = frames_run)
        : machine_(machine), last_frame_(last_frame) {}

    std::array<std::uint8_t, platform::dac_bytes> start_up_palette{};
    // The empty element at index 0 makes the frame number the index, and size() - 1 the number of
    // the latest frame.
    std::vector<Frame> frames = std::vector<Frame>(1);  // frames[n] is frame n
    // Has to be filled before the run, as layers and screens are copied while it goes on. Other
    // frames keep only a checksum and an ink count, which saves storing a whole layer for each.
    std::set<int> snapshot_frames;
    std::map<int, std::vector<std::uint8_t>> layers, screens;

    // The first palette load is the start-up one and belongs to no frame. After it, the first load
    // since the last copy to video memory opens a frame, further loads are only counted in it, and
    // the copy closes it. The text step runs between the two, which is why `before` is taken at
    // the load and `after` at the copy.
    void called(Service service, std::uint32_t, bool) override {
        if (service == Service::load_palette) {
            const std::uint8_t* dac = machine_.dac();
            if (!started_) {
                started_ = true;
                std::copy(dac, dac + platform::dac_bytes, start_up_palette.begin());
                return;
            }
            if (!in_frame_) {
                in_frame_ = true;
                frames.emplace_back();
                frames.back().before = control::program.typewriter;
                std::copy(dac, dac + platform::dac_bytes, frames.back().sent.begin());
            }
            ++frames.back().palette_loads;
        } else if (service == Service::copy_to_video_memory) {
            in_frame_ = false;
            Frame& frame = frames.back();
            frame.after = control::program.typewriter;
            const std::uint8_t* layer = control::program.buffers.text_layer;
            // An FNV-1a hash over the used bytes. It depends on their order, so the same ink at
            // another place gives another sum, which a plain total would miss.
            std::uint32_t sum = 2166136261u;
            for (int i = 0; i < text_window::layer_used_bytes; ++i) {
                sum = (sum ^ layer[i]) * 16777619u;
                frame.ink_bytes += (layer[i] & text_window::ink_bit) != 0;
            }
            frame.layer_sum = sum;
            const int n = int(frames.size()) - 1;
            if (snapshot_frames.count(n)) {
                layers[n].assign(layer, layer + text_window::layer_used_bytes);
                screens[n].assign(machine_.video_memory(), machine_.video_memory() + platform::screen_bytes);
            }
        }
    }
    void before_keyboard_read(std::uint64_t) override {
        // A frame is counted when its palette is loaded, so Esc arrives once the last wanted frame
        // has begun; the tests then check that no further frame was started.
        if (int(frames.size()) - 1 >= last_frame_) machine_.receive_scan_code(platform::pc::esc_make_code);
    }

   private:
    Machine& machine_;
    int last_frame_;
    bool started_ = false;
    bool in_frame_ = false;
};

// The byte a frame typed, or -1 for a frame that typed none.
int typed_byte(const Frame& f) {
    // The index before the step is the byte typed. The test is for a difference, not for growth,
    // because typing the last byte takes the index from 483 back to 0.
    return f.after.text_index != f.before.text_index ? f.before.text_index : -1;
}

// The 40 characters of the first font strip. Spaces and the end-of-line and end-of-page bytes are
// not among them and leave no ink.
bool is_glyph(std::uint8_t b) {
    return (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '!' || b == '-' || b == '/' || b == '.';
}
// The x of the character's 8-pixel cell in the strip: a-z from 0, digits from 208, then the four
// signs from 288. It expects a byte that is_glyph accepts, as whatever matches no other case gets
// the cell of '.' at 312.
int cell_of(std::uint8_t b) {
    if (b >= 'a' && b <= 'z') return 8 * (b - 'a');
    if (b >= '0' && b <= '9') return 8 * (26 + b - '0');
    return b == '!' ? 288 : b == '-' ? 296 : b == '/' ? 304 : 312;
}

class TextWindowRun : public ::testing::Test {
   protected:
    // One run of the intro serves all tests of this fixture, which only read what was recorded.
    // The snapshots and the observer have to be in place before run_intro starts.
    static void SetUpTestSuite() {
        machine_ = std::make_unique<Machine>();
        recorder_ = std::make_unique<Recorder>(*machine_);
        for (int pass = 0; pass < passes; ++pass)
            for (const PageTiming& t : timing)
                recorder_->snapshot_frames.insert(in_pass(t, pass).typed_first);
        // Frames 100 and 640 lie in the typing of pages 1 and 4, frames 150 and 700 in their
        // fades, so the composed window is looked at in both states.
        for (int n : {100, 150, 640, 700}) recorder_->snapshot_frames.insert(n);
        machine_->set_observer(recorder_.get());
        exit_code_ = virtual_pc::run_intro(*machine_);
    }
    static void TearDownTestSuite() {
        // The recorder holds a reference to the machine, so it goes first.
        recorder_.reset();
        machine_.reset();
    }
    static const Frame& frame(int n) { return recorder_->frames.at(std::size_t(n)); }

    static std::unique_ptr<Machine> machine_;
    static std::unique_ptr<Recorder> recorder_;
    static int exit_code_;
};
std::unique_ptr<Machine> TextWindowRun::machine_;
std::unique_ptr<Recorder> TextWindowRun::recorder_;
int TextWindowRun::exit_code_ = -1;

TEST_F(TextWindowRun, RunsTheWholeRecordingAndSendsThePaletteOncePerFrame) {
    ASSERT_EQ(exit_code_, 0);
    ASSERT_EQ(int(recorder_->frames.size()) - 1, frames_run);
    for (int n = 1; n <= frames_run; ++n) ASSERT_EQ(frame(n).palette_loads, 1) << "frame " << n;
}

TEST_F(TextWindowRun, TypesAndFadesEachPageInTheFramesOfTheTimingTable) {
    std::vector<int> want_byte(frames_run + 1, -1);
    std::vector<bool> want_fade(frames_run + 1, false);
    // The last frame recorded already types the first byte of a third pass.
    for (int pass = 0; pass <= passes; ++pass) {
        // In the third pass only page 1 counts: its first byte falls on frame 1465, the last one,
        // and the limits to frames_run leave the other ranges empty.
        for (const PageTiming& page : timing) {
            const PageTiming t = in_pass(page, pass);
            for (int n = t.typed_first; n <= std::min(t.typed_last, frames_run); ++n)
                want_byte[n] = t.first_byte + n - t.typed_first;
            for (int n = t.fade_first; n <= std::min(t.fade_last, frames_run); ++n) want_fade[n] = true;
        }
    }
    for (int n = 1; n <= frames_run; ++n) {
        ASSERT_EQ(typed_byte(frame(n)), want_byte[n]) << "byte typed in frame " << n;
        // The state is read before the text step, so frame 184 counts as fading although its step
        // ends the fade and types byte 121.
        ASSERT_EQ(frame(n).before.typing_enabled == 0, want_fade[n]) << "fading in frame " << n;
    }
    EXPECT_EQ(frame(733).before.fade_countdown, 1) << "frame 733 is the last fade frame of page 4";
    EXPECT_EQ(typed_byte(frame(733)), 0) << "and types byte 0 again";
}

TEST_F(TextWindowRun, StartsEveryPageAtXTwoYTenOnALayerWithTheLastPageErased) {
    std::vector<std::uint8_t> box(80000, 0);
    text_window::build_text_box(box.data());
    for (int pass = 0; pass < passes; ++pass) {
        for (const PageTiming& page : timing) {
            const PageTiming t = in_pass(page, pass);
            const std::uint8_t b = builtin::scroll_text[std::size_t(t.first_byte)];
            EXPECT_EQ(frame(t.typed_first).after.text_cursor, first_cell)
                << "page " << t.page << ", frame " << t.typed_first;
            // Without ink in the frame before, a bare box would not prove that anything was
            // erased. Frame 1 has no page before it.
            if (t.typed_first > 1) {
                EXPECT_GT(frame(t.typed_first - 1).ink_bytes, 0)
                    << "the previous page is still inked before frame " << t.typed_first;
            }
            std::vector<std::uint8_t> want(box.begin(), box.begin() + text_window::layer_used_bytes);
            // The glyph is ORed over the box, so the box's own value stays under the ink. A first
            // byte without a glyph leaves the bare box as the expected layer.
            if (is_glyph(b)) {
                for (int dy = 0; dy < 6; ++dy)
                    for (int dx = 0; dx < 8; ++dx)
                        want[std::size_t(first_cell + 320 * dy + dx)] |= builtin::picture[std::size_t(
                            assets::font_strip_offset + 320 * dy + cell_of(b) + dx)];
            }
            const std::vector<std::uint8_t>& got = recorder_->layers.at(t.typed_first);
            for (int i = 0; i < text_window::layer_used_bytes; ++i) {
                ASSERT_EQ(got[i], want[i]) << "page " << t.page << ", frame " << t.typed_first
                                           << ": first differing x " << i % 320 << ", y " << i / 320;
            }
        }
    }
}

TEST_F(TextWindowRun, RepeatsTheWholeMessageEvery732Frames) {
    for (int n = 1; n <= pass_frames; ++n) {
        // The states after the step are compared, since those before frames 1 and 733 differ:
        // frame 733 is still fading when it begins.
        const Frame& a = frame(n);
        const Frame& b = frame(n + pass_frames);
        ASSERT_TRUE(a.after.text_cursor == b.after.text_cursor && a.after.text_index == b.after.text_index &&
                    a.after.fade_countdown == b.after.fade_countdown &&
                    a.after.typing_enabled == b.after.typing_enabled)
            << "typewriter after frames " << n << " and " << n + pass_frames;
        ASSERT_EQ(a.layer_sum, b.layer_sum) << "layer after frames " << n << " and " << n + pass_frames;
        // A frame sends the palette that the step before it left, so the comparison starts at
        // frame 2. Frame 1 sends white ink, while frame 733 sends the end of page 4's fade. The
        // last pair is 733 and 1465.
        if (n + 1 + pass_frames <= frames_run) {
            ASSERT_EQ(frame(n + 1).sent, frame(n + 1 + pass_frames).sent)
                << "palette sent in frames " << n + 1 << " and " << n + 1 + pass_frames;
        }
    }
}

std::array<int, 3> entry(const Frame& f, int i) {
    return {f.sent[3 * i], f.sent[3 * i + 1], f.sent[3 * i + 2]};
}

TEST_F(TextWindowRun, SendsInTheKthFadeFrameTheInkAfterKMinusOneSteps) {
    for (int pass = 0; pass < passes; ++pass) {
        for (const PageTiming& page : timing) {
            const PageTiming t = in_pass(page, pass);
            // The ink over the box's interior, entries 160-191, falls by 1 a frame and stops at
            // the tinted colour 128 entries below. Frame k sends it after k - 1 steps, so the
            // first fade frame is still white and the 63rd has 63 - 62 = 1 as its lowest value.
            for (int k = 1; k <= 63; ++k) {
                const Frame& f = frame(t.fade_first + k - 1);
                for (int c = 0; c < 96; ++c) {
                    const int tint = f.sent[3 * 32 + c];
                    const int want = std::max(tint, 63 - (k - 1));
                    ASSERT_EQ(f.sent[3 * 160 + c], want) << "component " << c << " of the ink in fade frame "
                                                         << k << " (frame " << t.fade_first + k - 1 << ")";
                }
            }
            const Frame& first = frame(t.fade_first);
            const Frame& second = frame(t.fade_first + 1);
            const Frame& last = frame(t.fade_last);
            EXPECT_EQ(entry(first, 176), (std::array<int, 3>{63, 63, 63}))
                << "ink over index 16, frame " << t.fade_first;
            EXPECT_EQ(entry(second, 176), (std::array<int, 3>{62, 62, 62})) << "frame " << t.fade_first + 1;
            // Red stopped at its tint 31 and blue at 8, while green, whose tint is 0, is still one
            // step short at 1.
            EXPECT_EQ(entry(last, 176), (std::array<int, 3>{31, 1, 8})) << "frame " << t.fade_last;
            EXPECT_EQ(entry(last, 48), (std::array<int, 3>{31, 0, 8})) << "the tint it fades to";
        }
    }
}

TEST_F(TextWindowRun, SendsWhiteInkWhileTypingAndTheStartUpColoursEverywhereElse) {
    std::vector<bool> fading(frames_run + 1, false);
    for (int pass = 0; pass < passes; ++pass)
        for (const PageTiming& page : timing) {
            const PageTiming t = in_pass(page, pass);
            // The last fade frame is included although it types the next page's first byte,
            // because its palette was sent before that step.
            for (int n = t.fade_first; n <= t.fade_last; ++n) fading[n] = true;
        }
    const auto& start = recorder_->start_up_palette;
    for (int n = 1; n <= frames_run; ++n) {
        const Frame& f = frame(n);
        for (int c = 0; c < platform::dac_bytes; ++c) {
            // Only entries 160-191 fade. The ink over the border, from entry 192 on, has to keep
            // its start-up colour even during a fade, so it is compared in every frame.
            const bool fading_ink = c >= 3 * 160 && c < 3 * 192;
            if (fading_ink && fading[n]) continue;
            ASSERT_EQ(f.sent[c], fading_ink ? 63 : start[c])
                << "component " << c % 3 << " of entry " << c / 3 << " sent in frame " << n;
        }
    }
}

TEST_F(TextWindowRun, ComposesTheWindowAsBackgroundPlusTheLayerValue) {
    for (int n : {100, 150, 640, 700}) {
        const std::vector<std::uint8_t>& screen = recorder_->screens.at(n);
        const std::vector<std::uint8_t>& layer = recorder_->layers.at(n);
        int inked = 0;
        for (int y = 20; y <= 100; ++y) {
            for (int x = 20; x <= 159; ++x) {
                const int v = screen[std::size_t(320 * y + x)];
                const int l = layer[std::size_t(320 * (y - 20) + x - 20)];
                // The low five bits are the background's index and the top three the layer's
                // value. With indices of 1-21 the sum never carries into the top bits, so both can
                // be read back: index 16 under ink on the interior is 16 + 160 = 176.
                const int background = v & 0x1F;
                ASSERT_TRUE(background >= 1 && background <= 21 && (v & 0xE0) == l &&
                            (l == 0x20 || l == 0x40 || l == 0xA0 || l == 0xC0))
                    << "frame " << n << ": pixel " << v << " over layer " << l << " at x " << x << ", y "
                    << y;
                inked += l >= 0x80;
            }
        }
        // The loop above would also pass on an empty box, so some ink is asked for.
        EXPECT_GT(inked, 0) << "frame " << n << " shows some ink";
    }
}

// ---- Messages of other shapes --------------------------------------------------

// A message field of pages of the given numbers of lines, each line a
// letter of its page and line in position 0.
std::vector<std::uint8_t> message_of(const std::vector<int>& shape) {
    std::vector<std::vector<std::string>> pages;
    for (std::size_t p = 0; p < shape.size(); ++p) {
        pages.emplace_back();
        // The letter moves on with page and line, so neighbouring pages begin with different
        // letters. The rest of the line is filled with spaces by made::message_of.
        for (int j = 0; j < shape[p]; ++j)
            pages.back().push_back(std::string(1, char('a' + (int(p) + j) % 26)));
    }
    return made::message_of(pages);
}

struct Shape {
    const char* name;
    std::vector<int> lines;  // each page's lines
};

// GoogleTest finds this overload through the type's namespace and uses it to print the parameter
// when a case fails.
void PrintTo(const Shape& c, std::ostream* out) {
    testing_support::print_case(out, c.name, "lines", c.lines);
}

class MessageOfAnyShape : public testing::TestWithParam<Shape> {};

TEST_P(MessageOfAnyShape, TypesEachPageOfLLinesIn20LPlus1FramesThenFadesItIn63) {
    const std::vector<int>& lines = GetParam().lines;
    const std::vector<std::uint8_t> field = message_of(lines);
    // Frame by frame: the byte typed (or -1) and whether the page fades. A
    // page's last fade frame also types the next page's first byte.
    std::vector<int> want_byte(1, -1);
    std::vector<bool> want_fade(1, false);
    for (int pass = 0; pass < 2; ++pass) {
        int byte = 0;
        for (const int l : lines) {
            // False only for the very first page, which has no fade before it to share a frame
            // with.
            const bool after_a_fade = want_byte.size() > 1;
            for (int k = 0; k < 20 * l + 1; ++k) {
                if (k == 0 && after_a_fade) {
                    // The byte goes into the fade's last frame, and want_fade stays true there.
                    // For one page of one line, the first pass fills frames 1-84 with 21 typed and
                    // 63 faded; frame 84 also takes byte 0 of the second pass, which ends at frame
                    // 167.
                    want_byte.back() = byte++;
                    continue;
                }
                want_byte.push_back(byte++);
                want_fade.push_back(false);
            }
            for (int k = 0; k < 63; ++k) want_byte.push_back(-1), want_fade.push_back(true);
        }
    }
    const int last = int(want_byte.size()) - 1;
    Machine machine;
    Recorder recorder(machine, last);
    machine.set_observer(&recorder);
    // The tables only point to the message, so `field` has to live until the run is over.
    const assets::Tables tables{2, builtin::tables.picture, builtin::tables.palette, assets::red_window.bytes,
                                field.data()};
    ASSERT_EQ(virtual_pc::run_intro(machine, tables), 0);
    ASSERT_EQ(int(recorder.frames.size()) - 1, last);
    // Stops before the last frame, because the expected lists end with the second pass and do not
    // hold the byte that a third pass types there; that byte is checked after the loop.
    for (int n = 1; n < last; ++n) {
        ASSERT_EQ(typed_byte(recorder.frames[std::size_t(n)]), want_byte[std::size_t(n)])
            << "byte typed in frame " << n;
        ASSERT_EQ(recorder.frames[std::size_t(n)].before.typing_enabled == 0, bool(want_fade[std::size_t(n)]))
            << "fading in frame " << n;
    }
    EXPECT_EQ(typed_byte(recorder.frames[std::size_t(last)]), 0) << "the last frame types byte 0 again";
}

// The shapes reach from the shortest message to sixteen full pages, with uneven pages in between,
// where a page length taken as fixed would put the fades in the wrong frames.
INSTANTIATE_TEST_SUITE_P(Shapes, MessageOfAnyShape,
                         testing::Values(Shape{"one_page_of_one_line", {1}},
                                         Shape{"one_page_of_six_lines", {6}},
                                         Shape{"short_pages", {2, 1, 5, 3}},
                                         Shape{"sixteen_pages_of_six_lines", std::vector<int>(16, 6)}),
                         testing_support::case_name);

}  // namespace
