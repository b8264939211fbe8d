/*
 * Turns captured frames, each a block of pixel indices with its DAC bytes, into raw records,
 * numbered PNGs, a GIF or a video encoded by ffmpeg, and writes the program's stored assets out as
 * files. A writer is constructed, given frames in order, then finished and last published.
 * finish() completes the data while publish() moves it to its final names, so WriterList can
 * complete every output before the first one is published. The PNG, GIF and video writers share
 * scale_image for sizing and then apply the frame's own palette. Destructors clean up after a run
 * that stops early.
 */
#include "writers.hpp"

#include <fcntl.h>
#include <gif_lib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "assets/palette.hpp"
#include "assets/picture.hpp"
#include "assets/scroll_text.hpp"
#include "platform/platform.hpp"
#include "platform/virtual_pc/machine.hpp"
#include "process.hpp"

// POSIX leaves it to the program to declare this; it hands ffmpeg the same environment as this
// process.
extern char** environ;

namespace capture {

namespace {

constexpr int width = platform::screen_width;
constexpr int height = platform::screen_height;

}  // namespace

// ---- Dump ------------------------------------------------------------------

void DumpWriter::frame(std::uint64_t, const std::uint8_t* pixels, const std::uint8_t* dac) {
    // Records have a fixed size and no header: with 64,000 pixel bytes and 768 DAC bytes, record n
    // starts at byte n * 64,768.
    file_.write(pixels, platform::screen_bytes);
    file_.write(dac, platform::dac_bytes);
}

// ---- PNG -------------------------------------------------------------------

int frame_name_digits(std::uint64_t last) {
    // Counts the decimal digits of the last frame number, with a minimum of five, so that all
    // names in a run have one width and sort by number. 99,999 gives 5 and 100,000 gives 6.
    int digits = 1;
    for (std::uint64_t rest = last; rest >= 10; rest /= 10) ++digits;
    return digits < 5 ? 5 : digits;
}

std::string frame_file_name(std::uint64_t number, int digits) {
    // The largest 64-bit number has 20 digits, so the longest name takes 30 characters and its
    // terminator.
    char name[40];
    std::snprintf(name, sizeof name, "frame_%0*llu.png", digits, static_cast<unsigned long long>(number));
    return name;
}

PngWriter::PngWriter(const std::string& directory, std::uint64_t last, int scale, bool aspect)
    : directory_(directory), digits_(frame_name_digits(last)), scale_(scale), aspect_(aspect) {
    // Creating the marker shows at once, before any frame is encoded, that the directory can be
    // written. mkostemp replaces the six X's in place, and those characters become the suffix of
    // every temporary frame. While the marker exists, another run's mkostemp cannot pick the same
    // ones.
    std::string marker = directory_.file(".frames.partial-XXXXXX");
    const int fd = ::mkostemp(marker.data(), O_CLOEXEC);
    if (fd < 0) throw PathError("cannot write into " + directory_.path() + ": " + std::strerror(errno));
    ::close(fd);
    marker_ = std::move(marker);
    suffix_ = ".partial-" + marker_.substr(marker_.size() - 6);
}

PngWriter::~PngWriter() {
    // Only frames not yet renamed still have a temporary name. After a complete publish() the two
    // counters are equal and the loop does nothing.
    for (std::uint64_t i = published_; i < written_; ++i) ::unlink(temporary(first_ + i).c_str());
    if (!marker_.empty()) ::unlink(marker_.c_str());
}

std::string PngWriter::temporary(std::uint64_t number) const {
    return directory_.file(temporary_name(frame_file_name(number, digits_), suffix_));
}

void PngWriter::frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) {
    // Only the first number is stored. publish() and the destructor rebuild the others as first_ +
    // i, so frames must arrive with consecutive numbers.
    if (written_ == 0) first_ = number;
    const std::vector<std::uint8_t> png = encode_png(scale_image(pixels, width, height, scale_, aspect_), dac);
    const std::string path = temporary(number);
    const std::string shown = final_name(number);
    // O_EXCL makes an existing file of this name an error instead of overwriting it. Errors show
    // the final name, not the temporary one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw PathError("cannot write " + shown + ": " + std::strerror(errno));
    // Counted as soon as the file exists and before it has any data, so that the destructor also
    // removes a frame whose write failed half way.
    ++written_;
    try {
        write_all(fd, png.data(), png.size(), shown);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // A file system may report a failed write only at close, so this result counts as well.
    if (::close(fd) != 0) throw CaptureError("cannot write " + shown + ": " + std::strerror(errno));
}

void PngWriter::finish() {
    // One sync of the file system puts every frame on the disk; a sync of
    // each file would cost more than the frames themselves.
    const int fd = ::open(directory_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw PathError("cannot write into " + directory_.path() + ": " + std::strerror(errno));
    const int synced = ::syncfs(fd);
    // Saved before close(), which may change errno.
    const int error = errno;
    ::close(fd);
    if (synced != 0) throw CaptureError("cannot write into " + directory_.path() + ": " + std::strerror(error));
}

// Renames the frames in order and counts each one only after it succeeds. If the third of five
// fails, published_ is 2: two frames keep their final names and the destructor unlinks the other
// three. The directory is synced last because the renames came after the sync in finish().
void PngWriter::publish() {
    for (; published_ < written_; ++published_) {
        const std::uint64_t number = first_ + published_;
        if (::rename(temporary(number).c_str(), final_name(number).c_str()) != 0) {
            throw CaptureError("cannot create " + final_name(number) + ": " + std::strerror(errno));
        }
    }
    directory_.keep();
    sync_directory(directory_.path());
}

// ---- GIF -------------------------------------------------------------------

std::uint16_t GifClock::next_delay() {
    // Two frames of 359,200 dots at 25.175 MHz: 71,840,000 / 25,175,000 cs.
    constexpr std::uint64_t numerator = 2 * platform::virtual_pc::dots_per_refresh * 100;
    constexpr std::uint64_t denominator = platform::virtual_pc::dot_clock_hz;
    // Rounds a time to the nearest centisecond in whole numbers; adding half the divisor before
    // dividing does the rounding, and doubling both sides keeps that half exact.
    const auto rounded = [](std::uint64_t frames) { return (2 * frames * numerator + denominator) / (2 * denominator); };
    ++written_;
    // A written frame lasts about 2.854 cs, so the end times 2.85, 5.71, 8.56 and 11.41 round to
    // 3, 6, 9 and 11 and give the delays 3, 3, 3 and 2. Differences of rounded totals keep the
    // error within half a centisecond however long the GIF is, where rounding each delay alone
    // would drift.
    return static_cast<std::uint16_t>(rounded(written_) - rounded(written_ - 1));
}

GifWriter::GifWriter(const std::string& path, int scale, bool aspect) : file_(path), scale_(scale), aspect_(aspect) {}

GifWriter::~GifWriter() {
    // Set only when the GIF was started but finish() did not get to close it. Closing may still
    // call write_bytes, which works because file_ is destroyed after this body.
    if (gif_) {
        int error = 0;
        EGifCloseFile(static_cast<GifFileType*>(gif_), &error);
    }
}

// giflib calls this from C code, which an exception must not cross. The first failure is kept as
// text and reported as a short write, and check() or finish() throws it later. Once it is set,
// nothing more goes to the file.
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
    // The stored message names the real cause; giflib itself knows only that a write failed.
    if (!write_error_.empty()) throw CaptureError(write_error_);
    const int code = gif_ ? static_cast<GifFileType*>(gif_)->Error : 0;
    throw CaptureError(std::string("giflib could not ") + what + " for " + file_.target() + ": " +
                       GifErrorString(code));
}

void GifWriter::frame(std::uint64_t, const std::uint8_t* pixels, const std::uint8_t* dac) {
    // 35 frames a second: every second frame, from the first of the range.
    if (seen_++ % 2 != 0) return;
    const IndexedImage image = scale_image(pixels, width, height, scale_, aspect_);
    // The GIF starts with the first frame kept, because the screen size is taken from the scaled
    // image.
    if (!gif_) {
        int error = 0;
        GifFileType* gif = EGifOpen(this, [](GifFileType* g, const GifByteType* d, int n) {
            return write_bytes(g, d, n);
        }, &error);
        if (!gif) throw CaptureError(std::string("giflib could not start ") + file_.target() + ": " + GifErrorString(error));
        // Stored before the first check(), which reads giflib's error code through gif_, and so
        // that the destructor closes the GIF if a later step throws.
        gif_ = gif;
        // Extension blocks belong to GIF89a, and the version goes out with the screen descriptor,
        // so it is chosen first.
        EGifSetGifVersion(gif, true);
        check(EGifPutScreenDesc(gif, image.width, image.height, 8, 0, nullptr), "write the screen");
        // Loop for ever.
        const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // The sub-block number 1, then the repeat count as a little-endian 16-bit value, where 0
        // means no limit.
        const GifByteType loop[] = {1, 0, 0};
        check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "write the loop");
        check(EGifPutExtensionBlock(gif, sizeof netscape, netscape), "write the loop");
        check(EGifPutExtensionBlock(gif, sizeof loop, loop), "write the loop");
        check(EGifPutExtensionTrailer(gif), "write the loop");
    }
    auto* gif = static_cast<GifFileType*>(gif_);

    GraphicsControlBlock control{};
    // Each frame covers the whole screen without transparency, so nothing has to be cleared
    // between frames.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = clock_.next_delay();
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extension_bytes = EGifGCBToExtension(&control, extension);
    // A graphics control block applies to the image that follows it, so it must come before the
    // image descriptor.
    check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(extension_bytes), extension), "write a delay");

    GifColorType colours[platform::dac_entries];
    for (int i = 0; i < platform::dac_entries; ++i) {
        using platform::pc::dac_to_8bit;
        colours[i] = {dac_to_8bit(dac[3 * i]), dac_to_8bit(dac[3 * i + 1]), dac_to_8bit(dac[3 * i + 2])};
    }
    ColorMapObject* map = GifMakeMapObject(platform::dac_entries, colours);
    if (!map) throw CaptureError("giflib could not make a colour table");
    // giflib copies the colour table, so ours is freed at once; the result is checked only
    // afterwards, since a throw before that would leak the table.
    const int put = EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, map);
    GifFreeMapObject(map);
    check(put, "write a frame");
    for (int y = 0; y < image.height; ++y) {
        auto* row = const_cast<GifPixelType*>(image.pixels.data() + std::size_t(y) * std::size_t(image.width));
        check(EGifPutLine(gif, row, image.width), "write a frame");
    }
}

void GifWriter::finish() {
    if (!gif_) throw CaptureError("no frame for " + file_.target());
    int error = 0;
    GifFileType* gif = static_cast<GifFileType*>(gif_);
    // Cleared before the close so that the destructor cannot close the same GIF again if this
    // throws.
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) != GIF_OK) {
        if (!write_error_.empty()) throw CaptureError(write_error_);
        throw CaptureError("giflib could not finish " + file_.target() + ": " + GifErrorString(error));
    }
    // The close can report success although its last bytes failed to write, so the stored error is
    // looked at once more before the file is finished.
    if (!write_error_.empty()) throw CaptureError(write_error_);
    file_.finish();
}

// ---- Video -----------------------------------------------------------------

std::vector<std::string> VideoWriter::ffmpeg_arguments(const std::string& target, const std::string& output,
                                                       int frame_width, int frame_height, bool stream) {
    // The container follows the name the user asked for, since `output` may be a temporary path or
    // "pipe:1". For the same reason -f names the format explicitly. Any ending other than a
    // lower-case ".mkv" gives MP4.
    const bool matroska = target.size() >= 4 && target.compare(target.size() - 4, 4, ".mkv") == 0;
    std::vector<std::string> arguments = {
        "-hide_banner", "-loglevel", "error", "-nostdin",
        "-f", "rawvideo", "-pixel_format", "rgb24",
        "-video_size", std::to_string(frame_width) + "x" + std::to_string(frame_height),
        // 25,175,000 dots a second, 359,200 dots a frame.
        "-framerate", "25175000/359200",
        "-i", "pipe:0", "-an",
        // A fixed thread count keeps the encoder's output the same on any machine.
        "-threads", "2",
        "-fflags", "+bitexact", "-flags", "+bitexact", "-map_metadata", "-1",
    };
    const std::vector<std::string> codec =
        matroska ? std::vector<std::string>{"-c:v", "ffv1", "-level", "3", "-slices", "4", "-pix_fmt", "bgr0", "-f", "matroska"}
                 : std::vector<std::string>{"-c:v", "libx264", "-preset", "medium", "-qp", "0", "-pix_fmt", "yuv444p",
                                            "-f", "mp4"};
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    if (stream && !matroska) {
        // An MP4 normally ends with the index of its frames, written by
        // seeking back; a pipe cannot seek, so each keyframe starts a fragment.
        arguments.insert(arguments.end(), {"-movflags", "+frag_keyframe+empty_moov+default_base_moof"});
    }
    arguments.push_back("-y");
    arguments.push_back(output);
    return arguments;
}

VideoWriter::VideoWriter(const std::string& path, int scale) : file_(path), scale_(scale) {
    const int frame_width = width * scale_;
    // Must match the size scale_image gives with aspect correction, because raw video has no frame
    // marks and ffmpeg splits the stream by size alone. Scale 4 gives 200 * 4 * 6 / 5 = 960 rows.
    const int frame_height = height * scale_ * 6 / 5;
    rgb_.resize(std::size_t(frame_width) * std::size_t(frame_height) * 3);

    const bool stream = file_.direct();
    std::vector<std::string> arguments =
        ffmpeg_arguments(path, stream ? "pipe:1" : file_.writing_path(), frame_width, frame_height, stream);
    arguments.insert(arguments.begin(), "ffmpeg");
    std::vector<char*> argv;
    // argv points into the strings of `arguments`, which must stay unchanged until the spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    int ends[2];
    // Close-on-exec keeps the write end out of ffmpeg; if it held a copy, it would never see the
    // end of its input. The dup2 below makes a stdin without that flag.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw CaptureError(std::string("cannot make a pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    if (stream) {
        posix_spawn_file_actions_adddup2(&actions, file_.descriptor(), STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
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
        // Signals ignored here are left out and stay ignored in ffmpeg, such as SIGHUP under
        // nohup.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (spawned != 0) {
        ::close(ends[1]);
        // posix_spawnp returns its error code rather than setting errno.
        if (spawned == ENOENT) {
            throw CaptureError("ffmpeg not found on the PATH; --video needs it (Debian package ffmpeg)");
        }
        throw CaptureError(std::string("cannot start ffmpeg: ") + std::strerror(spawned));
    }
    encoder_ = pid;
    pipe_ = ends[1];
}

VideoWriter::~VideoWriter() {
    if (pipe_ >= 0) ::close(pipe_);
    if (encoder_ > 0) {
        // Whatever ffmpeg would still make of its input is not wanted: it is
        // stopped before its file is removed, so that it never finishes an
        // orphan.
        ::kill(encoder_, SIGKILL);
        wait_for_encoder(false);
    }
}

// Reaps ffmpeg and clears encoder_, so that the destructor does not kill a pid that may since
// belong to another process. An interrupted wait is resumed, after a look for a stop signal if
// `interruptible`; the destructor passes false. Should that look end in an exception, encoder_ is
// still set and the destructor stops ffmpeg.
int VideoWriter::wait_for_encoder(bool interruptible) {
    int status = 0;
    while (::waitpid(encoder_, &status, 0) < 0) {
        if (errno != EINTR) break;
        if (interruptible) stop_if_signalled();
    }
    encoder_ = -1;
    return status;
}

void VideoWriter::frame(std::uint64_t, const std::uint8_t* pixels, const std::uint8_t* dac) {
    const IndexedImage image = scale_image(pixels, width, height, scale_, true);
    const std::vector<std::uint8_t> colours = dac_to_rgb(dac);
    std::uint8_t* out = rgb_.data();
    for (const std::uint8_t index : image.pixels) {
        std::memcpy(out, colours.data() + 3 * index, 3);
        out += 3;
    }
    std::size_t done = 0;
    // A pipe may take only part of a frame at a time, so the rest is offered again from `done`.
    while (done < rgb_.size()) {
        stop_if_signalled();
        const ssize_t written = write_to_child(pipe_, rgb_.data() + done, rgb_.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Kept before the calls below can change errno. The pipe is then closed ahead of the
            // wait, so that an ffmpeg still reading sees the end of its input and can exit. Its
            // own exit status, if not zero, is reported in preference to the pipe error.
            const int error = errno;
            ::close(pipe_);
            pipe_ = -1;
            const int status = wait_for_encoder(true);
            if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
                throw CaptureError("ffmpeg failed on " + file_.target() + " (exit status " +
                                   std::to_string(WEXITSTATUS(status)) + ")");
            }
            throw CaptureError("ffmpeg stopped taking frames for " + file_.target() + ": " + std::strerror(error));
        }
        done += std::size_t(written);
    }
}

// Closing the pipe tells ffmpeg that the video is complete; waiting first would block for ever,
// each side waiting for the other. The file is finished only after ffmpeg exits with status 0.
void VideoWriter::finish() {
    ::close(pipe_);
    pipe_ = -1;
    const int status = wait_for_encoder(true);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw CaptureError("ffmpeg failed on " + file_.target() +
                           (WIFEXITED(status) ? " (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                                              : std::string(" (killed by a signal)")));
    }
    file_.finish();
}

// ---- All outputs -----------------------------------------------------------

void WriterList::finish() {
    for (auto& output : outputs_) {
        stop_if_signalled();
        output->finish();
    }
    // Catches a signal that came during the last finish(), while nothing is published yet.
    stop_if_signalled();
}

void WriterList::publish() {
    // Lives until the loop ends, so it spans the publishing of all outputs, not one at a time.
    const SignalsHeld held;
    for (auto& output : outputs_) output->publish();
}

// ---- Assets ----------------------------------------------------------------

AssetsWriter::AssetsWriter(const std::string& directory)
    : folder_(directory),
      picture_png_(folder_.file(asset_file_names[0])),
      picture_raw_(folder_.file(asset_file_names[1])),
      palette_raw_(folder_.file(asset_file_names[2])),
      scroll_text_raw_(folder_.file(asset_file_names[3])) {
    // Scale 1 without aspect correction keeps the picture at its stored size. All four files are
    // written here, so finish() and publish() only pass the call on.
    const IndexedImage picture = scale_image(assets::picture.data(), assets::picture_width, assets::picture_height, 1, false);
    const std::vector<std::uint8_t> png = encode_png(picture, assets::stored_palette.rgb);
    picture_png_.write(png.data(), png.size());
    picture_raw_.write(assets::picture.data(), assets::picture.size());
    palette_raw_.write(assets::stored_palette.rgb, sizeof assets::stored_palette.rgb);
    scroll_text_raw_.write(assets::scroll_text.data(), assets::scroll_text.size());
}

void AssetsWriter::finish() {
    for (OutputFile* file : {&picture_png_, &picture_raw_, &palette_raw_, &scroll_text_raw_}) file->finish();
}

void AssetsWriter::publish() {
    folder_.keep();
    for (OutputFile* file : {&picture_png_, &picture_raw_, &palette_raw_, &scroll_text_raw_}) file->publish();
}

}  // namespace capture
