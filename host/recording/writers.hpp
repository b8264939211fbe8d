// Where recorded frames go, for every program that records: an animated
// GIF, a video through ffmpeg, and the list of a run's outputs, which
// appear only once all are finished. phosphor-capture and phosphor-make
// write their GIFs and videos with these.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "host/output/output_file.hpp"
#include "host/recording/progress_bar.hpp"
#include "host/recording/recorder.hpp"

namespace recording {

// A size as people read it: "812 bytes", "64.8 kB", "12.3 MB" (powers of 1000).
std::string byte_size(std::uint64_t bytes);
// A count with its noun: "1 frame", "366 frames".
std::string counted(std::uint64_t n, const char* one, const char* many);

// The video's container, chosen by the name's extension: .mp4 (H.264) or
// .mkv (FFV1 when lossless).
enum class VideoContainer { mp4, matroska };

// A video's scale unless told otherwise: lossless, each VGA pixel 4 x 4; a
// lossy one, each VGA pixel a 2x2 block, the smallest that holds its own
// colour in 4:2:0's half-size colour planes.
inline constexpr int default_video_scale = 4;
inline constexpr int default_lossy_scale = 2;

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
class GifWriter final : public FrameWriter {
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
class VideoWriter final : public FrameWriter {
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
    static std::vector<std::string> ffmpeg_arguments(VideoContainer container, bool lossy,
                                                     const std::string& output, int width, int height,
                                                     bool stream = false);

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
class WriterList final : public FrameWriter {
   public:
    template <class Writer>
    void add(std::unique_ptr<Writer> output) {
        if constexpr (std::is_base_of_v<FrameWriter, Writer>) frame_writers_.push_back(output.get());
        outputs_.push_back(std::move(output));
    }
    bool empty() const { return outputs_.empty(); }
    bool records_frames() const { return !frame_writers_.empty(); }
    void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) override {
        for (FrameWriter* writer : frame_writers_) writer->frame(number, pixels, dac);
    }
    void finish() override;
    // With the termination signals held, so that it is never cut in half.
    void publish() override;
    // Each output's summary, joined by commas.
    std::string summary() const override;

   private:
    std::vector<std::unique_ptr<output::Output>> outputs_;
    std::vector<FrameWriter*> frame_writers_;
};

// What a recording shows on a terminal's progress bar (progress_bar.hpp):
// the frame the intro has reached of `last` and, while a video is made,
// how many frames ffmpeg has encoded; then, while the outputs finish, the
// video's encoding of the frames it was fed.
Progress progress_on(ProgressBar& bar, std::uint64_t last, const VideoWriter* video);
void show_encoding(ProgressBar& bar, VideoWriter& video);

}  // namespace recording
