#include "host/recording/writers.hpp"

#include <fcntl.h>
#include <gif_lib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/arguments/fault.hpp"
#include "host/image/image.hpp"
#include "host/output/process.hpp"
#include "platform/platform.hpp"
#include "platforms/virtual_pc/machine.hpp"

extern char** environ;

namespace recording {

namespace {

constexpr int width = platform::screen_width;
constexpr int height = platform::screen_height;

}  // namespace

std::string counted(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

std::string byte_size(std::uint64_t bytes) {
    if (bytes < 1000) return counted(bytes, "byte", "bytes");
    const char* const units[] = {"kB", "MB", "GB", "TB"};
    double value = double(bytes) / 1000;
    std::size_t unit = 0;
    // 999.95 kB would print as 1000.0 kB.
    while (value >= 999.95 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

// ---- GIF -------------------------------------------------------------------

std::uint16_t GifClock::next_delay() {
    // Two frames of 359,200 dots at 25.175 MHz: 71,840,000 / 25,175,000 cs.
    constexpr std::uint64_t numerator = 2 * virtual_pc::dots_per_refresh * 100;
    constexpr std::uint64_t denominator = virtual_pc::dot_clock_hz;
    const auto rounded = [](std::uint64_t frames) {
        return (2 * frames * numerator + denominator) / (2 * denominator);
    };
    ++written_;
    return static_cast<std::uint16_t>(rounded(written_) - rounded(written_ - 1));
}

GifWriter::GifWriter(const std::string& path, int scale, bool aspect)
    : file_(path), scale_(scale), aspect_(aspect) {}

GifWriter::~GifWriter() {
    if (gif_) {
        int error = 0;
        EGifCloseFile(static_cast<GifFileType*>(gif_), &error);
    }
}

int GifWriter::write_bytes(void* gif, const std::uint8_t* data, int size) {
    auto* self = static_cast<GifWriter*>(static_cast<GifFileType*>(gif)->UserData);
    if (!self->write_error_.empty()) return 0;
    try {
        self->file_.write(data, std::size_t(size));
    } catch (const std::exception& error) {
        self->write_error_ = error.what();
        return 0;
    }
    return size;
}

void GifWriter::check(int result, const char* what) {
    if (result == GIF_OK) return;
    if (!write_error_.empty()) throw arguments::failure(write_error_);
    const int code = gif_ ? static_cast<GifFileType*>(gif_)->Error : 0;
    throw arguments::failure(std::string("giflib could not ") + what + " for " + file_.target() + ": " +
                             GifErrorString(code));
}

void GifWriter::frame(std::uint64_t, const std::uint8_t* pixels, const std::uint8_t* dac) {
    // 35 frames a second: every second frame, from the first of the range.
    if (seen_++ % 2 != 0) return;
    const image::IndexedImage image = image::scale_image(pixels, width, height, scale_, aspect_);
    if (!gif_) {
        int error = 0;
        GifFileType* gif = EGifOpen(
            this, [](GifFileType* g, const GifByteType* d, int n) { return write_bytes(g, d, n); }, &error);
        if (!gif)
            throw arguments::failure(std::string("giflib could not start ") + file_.target() + ": " +
                                     GifErrorString(error));
        gif_ = gif;
        EGifSetGifVersion(gif, true);
        check(EGifPutScreenDesc(gif, image.width, image.height, 8, 0, nullptr), "write the screen");
        // Loop for ever.
        const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const GifByteType loop[] = {1, 0, 0};
        check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "write the loop");
        check(EGifPutExtensionBlock(gif, sizeof netscape, netscape), "write the loop");
        check(EGifPutExtensionBlock(gif, sizeof loop, loop), "write the loop");
        check(EGifPutExtensionTrailer(gif), "write the loop");
    }
    auto* gif = static_cast<GifFileType*>(gif_);
    ++images_;

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = clock_.next_delay();
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extension_bytes = EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(extension_bytes), extension), "write a delay");

    GifColorType colours[platform::dac_entries];
    platform::pc::dac_colours(dac, [&](int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        colours[entry] = {red, green, blue};
    });
    ColorMapObject* map = GifMakeMapObject(platform::dac_entries, colours);
    if (!map) throw arguments::failure("giflib could not make a colour table");
    const int put = EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, map);
    GifFreeMapObject(map);
    check(put, "write a frame");
    for (int y = 0; y < image.height; ++y) {
        auto* row =
            const_cast<GifPixelType*>(image.pixels.data() + std::size_t(y) * std::size_t(image.width));
        check(EGifPutLine(gif, row, image.width), "write a frame");
    }
}

void GifWriter::finish() {
    if (!gif_) throw arguments::failure("no frame for " + file_.target());
    int error = 0;
    GifFileType* gif = static_cast<GifFileType*>(gif_);
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) != GIF_OK) {
        if (!write_error_.empty()) throw arguments::failure(write_error_);
        throw arguments::failure("giflib could not finish " + file_.target() + ": " + GifErrorString(error));
    }
    if (!write_error_.empty()) throw arguments::failure(write_error_);
    file_.finish();
}

std::string GifWriter::summary() const {
    return file_.target() + " (" + counted(images_, "frame", "frames") + ", " +
           byte_size(file_.bytes_written()) + ")";
}

// ---- Video -----------------------------------------------------------------

namespace {

// ffmpeg writes its progress here, as key=value lines.
constexpr int progress_descriptor = 3;

}  // namespace

std::vector<std::string> VideoWriter::ffmpeg_arguments(VideoContainer container, bool lossy,
                                                       const std::string& output, int frame_width,
                                                       int frame_height, bool stream) {
    const bool matroska = container == VideoContainer::matroska;
    std::vector<std::string> arguments = {
        "-hide_banner",
        "-loglevel",
        "error",
        "-nostdin",
        "-nostats",
        // Ten reports a second keep a progress bar moving while ffmpeg
        // encodes the frames it still holds after the last one arrived.
        "-progress",
        "pipe:" + std::to_string(progress_descriptor),
        "-stats_period",
        "0.1",
        "-f",
        "rawvideo",
        "-pixel_format",
        "rgb24",
        "-video_size",
        std::to_string(frame_width) + "x" + std::to_string(frame_height),
        // 25,175,000 dots a second, 359,200 dots a frame.
        "-framerate",
        "25175000/359200",
        "-i",
        "pipe:0",
        "-an",
        // A fixed thread count keeps the encoder's output the same on any machine.
        "-threads",
        "2",
        "-fflags",
        "+bitexact",
        "-flags",
        "+bitexact",
        "-map_metadata",
        "-1",
    };
    // The frames are sRGB, whose primaries are BT.709's. H.264 stores them as
    // luma and colour difference: made with BT.709's matrix in the video
    // range (16-235), which is what browsers and players assume of a video
    // that says nothing, and said so in the stream and the container, so a
    // player that reads the tags and one that does not show the same colours.
    // ffmpeg's converter would use BT.601's matrix unless told.
    const std::vector<std::string> h264_colours = {"-colorspace", "bt709",        "-color_primaries", "bt709",
                                                   "-color_trc",  "iec61966-2-1", "-color_range",     "tv"};
    std::vector<std::string> codec;
    if (lossy) {
        // The picture arrives scaled up by whole square blocks of flat colour
        // (what x264 tunes "animation" for), its pixels marked 6/5 as tall as
        // wide for players to show at 4:3. Area averaging takes 4:2:0's
        // colour from inside each 2x2 block, so with an even scale no VGA
        // pixel's colour runs into its neighbour's (the default bicubic
        // filter reaches across blocks and smears red into white text).
        // veryslow at a quality of 24 keeps the moving background clean at
        // about a tenth of the lossless size; yuv420p is what every player takes.
        codec = {"-vf",      "scale=out_color_matrix=bt709:out_range=tv:flags=area",
                 "-aspect",  "4:3",
                 "-c:v",     "libx264",
                 "-preset",  "veryslow",
                 "-tune",    "animation",
                 "-crf",     "24",
                 "-pix_fmt", "yuv420p"};
        codec.insert(codec.end(), h264_colours.begin(), h264_colours.end());
    } else if (matroska) {
        // RGB as it is, and said to be: no matrix, full range.
        codec = {"-c:v",       "ffv1",         "-level",       "3",   "-slices",          "4",
                 "-pix_fmt",   "bgr0",         "-colorspace",  "rgb", "-color_primaries", "bt709",
                 "-color_trc", "iec61966-2-1", "-color_range", "pc"};
    } else {
        codec = {"-vf",      "scale=out_color_matrix=bt709:out_range=tv",
                 "-c:v",     "libx264",
                 "-preset",  "medium",
                 "-qp",      "0",
                 "-pix_fmt", "yuv444p"};
        codec.insert(codec.end(), h264_colours.begin(), h264_colours.end());
    }
    codec.insert(codec.end(), {"-f", matroska ? "matroska" : "mp4"});
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    if (stream && !matroska) {
        // An MP4 normally ends with the index of its frames, written by
        // seeking back; a pipe cannot seek, so each keyframe starts a fragment.
        arguments.insert(arguments.end(), {"-movflags", "+frag_keyframe+empty_moov+default_base_moof"});
    } else if (lossy && !matroska) {
        // The index first, so that a browser can start playing before the
        // whole file has arrived.
        arguments.insert(arguments.end(), {"-movflags", "+faststart"});
    }
    arguments.push_back("-y");
    arguments.push_back(output);
    return arguments;
}

VideoWriter::VideoWriter(const std::string& path, int scale, VideoContainer container, bool lossy)
    : file_(path), scale_(scale), container_(container), lossy_(lossy) {
    // The lossless video is 4:3 in its pixels; the lossy one keeps whole
    // square blocks and leaves the 4:3 to the player (ffmpeg_arguments).
    width_ = width * scale_;
    height_ = lossy ? height * scale_ : height * scale_ * 6 / 5;
    rgb_.resize(std::size_t(width_) * std::size_t(height_) * 3);

    const bool stream = file_.direct();
    std::vector<std::string> arguments =
        ffmpeg_arguments(container, lossy, stream ? "pipe:1" : file_.writing_path(), width_, height_, stream);
    arguments.insert(arguments.begin(), "ffmpeg");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw arguments::failure(std::string("cannot make a pipe: ") + std::strerror(errno));
    int reports[2];
    if (::pipe2(reports, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        throw arguments::failure(std::string("cannot make a pipe: ") + std::strerror(error));
    }
    // What ffmpeg says when it fails comes here, to be told in the tool's
    // own line.
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        const int error = errno;
        for (const int fd : {ends[0], ends[1], reports[0], reports[1]}) ::close(fd);
        throw arguments::failure(std::string("cannot make a pipe: ") + std::strerror(error));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    if (stream) {
        posix_spawn_file_actions_adddup2(&actions, file_.descriptor(), STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, reports[1], progress_descriptor);
    // ffmpeg starts with no signal held and every signal this process
    // catches back at its default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    ::close(reports[1]);
    ::close(errors[1]);
    if (spawned != 0) {
        ::close(ends[1]);
        ::close(reports[0]);
        ::close(errors[0]);
        if (spawned == ENOENT) {
            throw arguments::failure(
                "ffmpeg not found on the PATH; --video needs it (Debian package ffmpeg)");
        }
        throw arguments::failure(std::string("cannot start ffmpeg: ") + std::strerror(spawned));
    }
    encoder_ = pid;
    pipe_ = ends[1];
    // Read between frames without waiting: a report not yet written is no reason to stop.
    ::fcntl(reports[0], F_SETFL, ::fcntl(reports[0], F_GETFL) | O_NONBLOCK);
    progress_pipe_ = reports[0];
    ::fcntl(errors[0], F_SETFL, ::fcntl(errors[0], F_GETFL) | O_NONBLOCK);
    errors_pipe_ = errors[0];
}

VideoWriter::~VideoWriter() {
    if (pipe_ >= 0) ::close(pipe_);
    if (progress_pipe_ >= 0) ::close(progress_pipe_);
    if (errors_pipe_ >= 0) ::close(errors_pipe_);
    if (encoder_ > 0) {
        // Whatever ffmpeg would still make of its input is not wanted: it is
        // stopped before its file is removed, so that it never finishes an
        // orphan.
        ::kill(encoder_, SIGKILL);
        wait_for_encoder(false);
    }
}

int VideoWriter::wait_for_encoder(bool interruptible) {
    int status = 0;
    while (::waitpid(encoder_, &status, 0) < 0) {
        if (errno != EINTR) break;
        if (interruptible) output::stop_if_signalled();
    }
    encoder_ = -1;
    return status;
}

void VideoWriter::read_errors(bool to_the_end) {
    if (errors_pipe_ < 0) return;
    if (to_the_end) ::fcntl(errors_pipe_, F_SETFL, ::fcntl(errors_pipe_, F_GETFL) & ~O_NONBLOCK);
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(errors_pipe_, chunk, sizeof chunk);
        if (got > 0) {
            errors_text_.append(chunk, std::size_t(got));
            // The last lines say why; an encoder that talks on is cut short.
            constexpr std::size_t kept = 64 * 1024;
            if (errors_text_.size() > kept) errors_text_.erase(0, errors_text_.size() - kept);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            if (to_the_end) output::stop_if_signalled();
            continue;
        }
        if (got < 0 && errno == EAGAIN) return;
        ::close(errors_pipe_);
        errors_pipe_ = -1;
        return;
    }
}

std::string VideoWriter::encoder_failure(int status, int write_error) const {
    // ffmpeg's last line of complaint that gives a reason ("...: No space
    // left on device"), else its last line, without the "[muxer @ 0x...] "
    // it may start with and with the temporary file under the target's name.
    std::string reason, last;
    std::string::size_type end = errors_text_.size();
    while (reason.empty() && end > 0) {
        const std::string::size_type start = errors_text_.rfind('\n', end - 1);
        const std::string::size_type first = start == std::string::npos ? 0 : start + 1;
        std::string line = errors_text_.substr(first, end - first);
        end = start == std::string::npos ? 0 : start;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.erase(0, 1);
        if (line.rfind("Last message repeated", 0) == 0) continue;
        if (line.size() > 1 && line[0] == '[') {
            const std::string::size_type close = line.find("] ");
            if (close != std::string::npos) line.erase(0, close + 2);
        }
        for (std::string::size_type at;
             !file_.direct() && (at = line.find(file_.writing_path())) != std::string::npos;)
            line.replace(at, file_.writing_path().size(), file_.target());
        if (line.find(": ") != std::string::npos) reason = line;
        if (last.empty()) last = line;
    }
    if (reason.empty()) reason = last;
    std::string how;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        how = "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        how = "killed by signal " + std::to_string(WTERMSIG(status));
        if (const char* name = sigabbrev_np(WTERMSIG(status))) how += std::string(" (SIG") + name + ")";
    }
    if (reason.empty())
        reason = how.empty() ? std::string("it stopped taking frames: ") + std::strerror(write_error) : how;
    else if (!how.empty())
        reason += " (" + how + ")";
    return "ffmpeg failed on " + file_.target() + ": " + reason;
}

bool VideoWriter::read_progress(int wait_ms) {
    read_errors(false);
    if (progress_pipe_ < 0) return false;
    pollfd ready{progress_pipe_, POLLIN, 0};
    if (::poll(&ready, 1, wait_ms) < 0) {
        if (errno != EINTR) return false;
        output::stop_if_signalled();
        return true;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(progress_pipe_, chunk, sizeof chunk);
        if (got > 0) {
            progress_text_.append(chunk, std::size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) break;
        // End of file, or a pipe that cannot be read: no more reports.
        ::close(progress_pipe_);
        progress_pipe_ = -1;
        break;
    }
    // The last whole line that counts frames tells how far the encoder is.
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = progress_text_.find('\n', start)) != std::string::npos;
         start = end + 1) {
        if (progress_text_.compare(start, 6, "frame=") == 0) {
            encoded_ = std::strtoull(progress_text_.c_str() + start + 6, nullptr, 10);
        }
    }
    progress_text_.erase(0, start);
    if (progress_) progress_(encoded_);
    return progress_pipe_ >= 0;
}

void VideoWriter::frame(std::uint64_t, const std::uint8_t* pixels, const std::uint8_t* dac) {
    const image::IndexedImage image = image::scale_image(pixels, width, height, scale_, !lossy_);
    const std::vector<std::uint8_t> colours = image::dac_to_rgb(dac);
    std::uint8_t* out = rgb_.data();
    for (const std::uint8_t index : image.pixels) {
        std::memcpy(out, colours.data() + 3 * index, 3);
        out += 3;
    }
    std::size_t done = 0;
    while (done < rgb_.size()) {
        output::stop_if_signalled();
        const ssize_t written = output::write_to_child(pipe_, rgb_.data() + done, rgb_.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = errno;
            ::close(pipe_);
            pipe_ = -1;
            // ffmpeg has ended, or ends now that its input is closed: all
            // it said is in once it closes its end (its reports, no longer
            // read, cannot hold it up).
            if (progress_pipe_ >= 0) ::close(progress_pipe_);
            progress_pipe_ = -1;
            read_errors(true);
            throw arguments::failure(encoder_failure(wait_for_encoder(true), error));
        }
        done += std::size_t(written);
    }
    ++fed_;
    // ffmpeg would stop once its reports filled the pipe.
    read_progress(0);
}

void VideoWriter::finish() {
    ::close(pipe_);
    pipe_ = -1;
    // The encoder still holds frames it has been given: it ends, closing its
    // report pipe, once they are all in the file.
    while (read_progress(100)) output::stop_if_signalled();
    read_errors(true);
    const int status = wait_for_encoder(true);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw arguments::failure(encoder_failure(status, 0));
    file_.finish();
    struct stat status_of_file {};
    if (!file_.direct() && ::stat(file_.writing_path().c_str(), &status_of_file) == 0) {
        size_ = std::uint64_t(status_of_file.st_size);
    }
}

std::string VideoWriter::summary() const {
    const bool matroska = container_ == VideoContainer::matroska;
    std::string kind = lossy_ ? "H.264 for sharing" : matroska ? "lossless FFV1" : "lossless H.264";
    kind += matroska ? " in Matroska" : " in MP4";
    std::string text = file_.target() + " (" + counted(fed_, "frame", "frames") + ", " +
                       std::to_string(width_) + "x" + std::to_string(height_);
    if (lossy_) text += " shown as " + std::to_string(width_) + "x" + std::to_string(width_ * 3 / 4);
    text += ", " + kind;
    text += file_.direct() ? ", streamed)" : ", " + byte_size(size_) + ")";
    return text;
}

// ---- All outputs -----------------------------------------------------------

void WriterList::finish() {
    for (auto& output : outputs_) {
        output::stop_if_signalled();
        output->finish();
    }
    output::stop_if_signalled();
}

void WriterList::publish() {
    const output::SignalsHeld held;
    for (auto& output : outputs_) output->publish();
}

std::string WriterList::summary() const {
    std::string text;
    for (const auto& output : outputs_) text += (text.empty() ? "" : ", ") + output->summary();
    return text;
}

// ---- Progress ----------------------------------------------------------------

Progress progress_on(ProgressBar& bar, std::uint64_t last, const VideoWriter* video) {
    return [&bar, last, video](std::uint64_t frame) {
        // ffmpeg sets the pace of a video: it shows how far behind it is.
        bar.show("frame", frame, last,
                 video ? ", video: " + std::to_string(video->frames_encoded()) + " encoded" : std::string());
    };
}

void show_encoding(ProgressBar& bar, VideoWriter& video) {
    video.on_encoding([&bar, &video](std::uint64_t encoded) {
        bar.show("encoding the video: frame", encoded, video.frames_fed());
    });
}

}  // namespace recording
