// Where recorded frames go: one writer for each kind of output.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image.hpp"
#include "output_file.hpp"

namespace capture {

// Takes the frames of a capture in order. frame() and finish() throw
// CaptureError; a writer destroyed before finish() leaves no file behind
// but the complete ones it has already made.
class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    // 64,000 pixel indices and 768 DAC bytes of 6 bits.
    virtual void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) = 0;
    virtual void finish() = 0;
};

// One record a frame: the pixels, then the DAC.
class DumpWriter final : public FrameWriter {
public:
    explicit DumpWriter(const std::string& path) : file_(path) {}
    void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) override;
    void finish() override { file_.commit(); }

private:
    OutputFile file_;
};

std::string frame_file_name(std::uint64_t number);

// DIR/frame_NNNNN.png, each frame in its own palette.
class PngWriter final : public FrameWriter {
public:
    PngWriter(const std::string& directory, int scale, bool aspect);
    void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) override;
    void finish() override { directory_.keep(); }

private:
    OutputDirectory directory_;
    int scale_;
    bool aspect_;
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
class GifWriter final : public FrameWriter {
public:
    GifWriter(const std::string& path, int scale, bool aspect);
    ~GifWriter() override;
    void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) override;
    void finish() override;

private:
    static int write_bytes(void* gif, const std::uint8_t* data, int size);
    void check(int result, const char* what);

    OutputFile file_;
    void* gif_ = nullptr;  // GifFileType, kept out of this header
    int scale_;
    bool aspect_;
    GifClock clock_;
    std::uint64_t seen_ = 0;
    std::string write_error_;
};

// A lossless video at the display's exact rate, encoded by ffmpeg from raw
// RGB frames on a pipe.
class VideoWriter final : public FrameWriter {
public:
    // Throws CaptureError when ffmpeg cannot be started.
    VideoWriter(const std::string& path, int scale);
    ~VideoWriter() override;
    void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) override;
    void finish() override;

    // ffmpeg's arguments after the program name, for a file written at `output`.
    static std::vector<std::string> ffmpeg_arguments(const std::string& target, const std::string& output,
                                                     int width, int height);

private:
    void stop_encoder();
    int wait_for_encoder();

    OutputFile file_;
    int scale_;
    int pipe_ = -1;
    pid_t encoder_ = -1;
    std::vector<std::uint8_t> rgb_;
};

// Sends each frame to several writers.
class WriterList final : public FrameWriter {
public:
    void add(std::unique_ptr<FrameWriter> writer) { writers_.push_back(std::move(writer)); }
    bool empty() const { return writers_.empty(); }
    void frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) override {
        for (auto& writer : writers_) writer->frame(number, pixels, dac);
    }
    void finish() override {
        for (auto& writer : writers_) writer->finish();
    }

private:
    std::vector<std::unique_ptr<FrameWriter>> writers_;
};

// picture.png, picture.raw, palette.raw and scroll_text.raw into the directory.
void write_assets(const std::string& directory);

}  // namespace capture
