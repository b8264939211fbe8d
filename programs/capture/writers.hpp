// Where recorded frames go: one writer for each kind of output.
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
#include "programs/capture/options.hpp"

namespace capture {

// A size as people read it: "812 bytes", "64.8 kB", "12.3 MB" (powers of 1000).
std::string byte_size(std::uint64_t bytes);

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
    PngWriter(const std::string& directory, std::uint64_t last, int scale, bool aspect, image::PngPacking packing);
    ~PngWriter() override;
    void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) override;
    void finish() override;
    void publish() override;
    std::string summary() const override;

private:
    std::string temporary(std::uint64_t number) const;
    std::string final_name(std::uint64_t number) const { return directory_.file(frame_file_name(number, digits_)); }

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

// The exact time of a GIF showing every second frame of the 70.086 Hz
// display, in the centiseconds a GIF counts: the delay of each written frame
// is the rounded time at its end minus the rounded time at its start.
class GifClock {
public:
    std::uint16_t next_delay();

private:
    std::uint64_t written_ = 0;
};

// An animated GIF of every second frame, looping for ever, each frame with
// its own colour table.
class GifWriter final : public recording::FrameWriter {
public:
    GifWriter(const std::string& path, int scale, bool aspect);
    ~GifWriter() override;
    void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) override;
    void finish() override;
    void publish() override { file_.publish(); }
    std::string summary() const override;

private:
    static int write_bytes(void* gif, const std::uint8_t* data, int size);
    void check(int result, const char* what);

    output::OutputFile file_;
    void* gif_ = nullptr;  // GifFileType, kept out of this header
    int scale_;
    bool aspect_;
    GifClock clock_;
    std::uint64_t seen_ = 0;
    std::uint64_t images_ = 0;
    std::string write_error_;
};

// A video at the display's exact rate, encoded by ffmpeg from raw RGB
// frames on a pipe: lossless by default, or small H.264 for sharing. A target
// that is a pipe or a device gets a stream that needs no seeking back:
// Matroska as it is, MP4 in fragments.
class VideoWriter final : public recording::FrameWriter {
public:
    // Told the frames ffmpeg has encoded so far, a few times a second.
    using EncodingProgress = std::function<void(std::uint64_t encoded)>;

    // Throws arguments::failure when ffmpeg cannot be started.
    VideoWriter(const std::string& path, int scale, VideoContainer container, bool lossy);
    ~VideoWriter() override;
    void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) override;
    // Waits for ffmpeg to encode what it still holds, telling `progress`.
    void finish() override;
    void publish() override { file_.publish(); }
    std::string summary() const override;

    void on_encoding(EncodingProgress progress) { progress_ = std::move(progress); }
    std::uint64_t frames_fed() const { return fed_; }
    std::uint64_t frames_encoded() const { return encoded_; }

    // ffmpeg's arguments after the program name, for a file written at
    // `output`, or for a stream on ffmpeg's standard output; it reports its
    // progress on descriptor 3.
    static std::vector<std::string> ffmpeg_arguments(VideoContainer container, bool lossy, const std::string& output,
                                                     int width, int height, bool stream = false);

private:
    // Waits for ffmpeg to end; a termination signal ends the wait when
    // `interruptible`, leaving ffmpeg to the destructor.
    int wait_for_encoder(bool interruptible);
    // Reads what ffmpeg has said of its progress, waiting up to `wait_ms`;
    // false once it has closed its end.
    bool read_progress(int wait_ms);
    // Takes in what ffmpeg has written on its standard error; with
    // `to_the_end`, until it closes it.
    void read_errors(bool to_the_end);
    // The line for an encoder that ended with `status`: ffmpeg's own last
    // complaint, else how it ended (`write_error` when it simply went).
    std::string encoder_failure(int status, int write_error) const;

    output::OutputFile file_;
    int scale_;
    VideoContainer container_;
    bool lossy_;
    int width_;
    int height_;
    int pipe_ = -1;
    int progress_pipe_ = -1;
    int errors_pipe_ = -1;
    std::string errors_text_;
    pid_t encoder_ = -1;
    std::vector<std::uint8_t> rgb_;
    std::string progress_text_;
    std::uint64_t fed_ = 0;
    std::uint64_t encoded_ = 0;
    std::uint64_t size_ = 0;
    EncodingProgress progress_;
};

// Every output of a run: each frame goes to the frame writers, and nothing
// is published until all have finished.
class WriterList final : public recording::FrameWriter {
public:
    template <class Writer>
    void add(std::unique_ptr<Writer> output) {
        if constexpr (std::is_base_of_v<recording::FrameWriter, Writer>) frame_writers_.push_back(output.get());
        outputs_.push_back(std::move(output));
    }
    bool empty() const { return outputs_.empty(); }
    bool records_frames() const { return !frame_writers_.empty(); }
    void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) override {
        for (recording::FrameWriter* writer : frame_writers_) writer->frame(number, pixels, dac);
    }
    void finish() override;
    // With the termination signals held, so that it is never cut in half.
    void publish() override;
    // Each output's summary, joined by commas.
    std::string summary() const override;

private:
    std::vector<std::unique_ptr<output::Output>> outputs_;
    std::vector<recording::FrameWriter*> frame_writers_;
};

inline constexpr const char* asset_file_names[] = {"picture.png", "picture.raw", "palette.raw", "scroll_text.raw",
                                                   "message.txt"};

// picture.png, picture.raw, palette.raw, scroll_text.raw and message.txt
// (the message in the advert maker's text form) of the advert into the
// directory, written when made.
class AssetsWriter final : public output::Output {
public:
    AssetsWriter(const std::string& directory, const assets::Tables& advert);
    void finish() override;
    void publish() override;
    std::string summary() const override;

private:
    output::OutputDirectory folder_;
    output::OutputFile picture_png_;
    output::OutputFile picture_raw_;
    output::OutputFile palette_raw_;
    output::OutputFile scroll_text_raw_;
    output::OutputFile message_txt_;
};

}  // namespace capture
