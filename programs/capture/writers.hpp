// Where phosphor-capture's own recordings go: the raw dump, the PNGs and the
// advert's assets (the GIF, the video and the list of outputs are
// host/recording's, which phosphor-make writes with too).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/advert.hpp"
#include "host/image/image.hpp"
#include "host/output/output_file.hpp"
#include "host/recording/recorder.hpp"
#include "host/recording/writers.hpp"
#include "programs/capture/options.hpp"

namespace capture {

// One record a frame: the pixels, then the DAC.
class DumpWriter final : public recording::FrameWriter {
   public:
    explicit DumpWriter(const std::string& path) : file_(path) {}
    void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) override;
    void finish() override { file_.finish(); }
    void publish() override { file_.publish(); }
    std::string summary() const override;

   private:
    output::OutputFile file_;
    std::uint64_t frames_ = 0;
};

// The digits of every PNG name in a run that ends at frame `last`: enough
// for `last`, and at least five, so that the names sort in frame order.
int frame_name_digits(std::uint64_t last);
std::string frame_file_name(std::uint64_t number, int digits);

// DIR/frame_NNNNN.png, each frame in its own palette.
class PngWriter final : public recording::FrameWriter {
   public:
    PngWriter(const std::string& directory, std::uint64_t last, int scale, bool aspect,
              image::PngPacking packing);
    ~PngWriter() override;
    void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) override;
    void finish() override;
    void publish() override;
    std::string summary() const override;

   private:
    std::string temporary(std::uint64_t number) const;
    std::string final_name(std::uint64_t number) const {
        return directory_.file(frame_file_name(number, digits_));
    }

    output::OutputDirectory directory_;
    int digits_;
    int scale_;
    bool aspect_;
    image::PngPacking packing_;
    std::string marker_;  // reserves this run's suffix for its temporaries
    std::string suffix_;
    std::uint64_t first_ = 0;  // the frames written, first_ to first_ + written_ - 1
    std::uint64_t written_ = 0;
    std::uint64_t published_ = 0;
    std::uint64_t bytes_ = 0;
};

inline constexpr const char* asset_file_names[] = {
    "picture.png", "logo.png", "font.png", "message.txt", "picture.raw", "palette.raw", "scroll_text.raw"};

// The advert's template as phosphor-make --template writes it (picture.png,
// logo.png, font.png, message.txt: host/png/template.hpp), then its tables
// as the intro holds them (picture.raw, palette.raw, scroll_text.raw), into
// the directory, written when made.
class AssetsWriter final : public output::Output {
   public:
    AssetsWriter(const std::string& directory, const assets::Tables& advert);
    void finish() override;
    void publish() override;
    std::string summary() const override;

   private:
    output::OutputDirectory folder_;
    std::vector<std::unique_ptr<output::OutputFile>> files_;  // as asset_file_names lists them
};

}  // namespace capture
