/*
 * Carries one run from the command line to an exit code. run parses the options, answers help and
 * version at once, loads the advert, opens every output, records the intro into them, then
 * finishes and publishes them. Finishing comes before publishing so that a failure while
 * completing one output leaves none under its final name. Errors reach the user through report,
 * and a termination signal can replace a failure's exit code with its own.
 */
#include "programs/capture/tool.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "host/advert/advert_file.hpp"
#include "host/arguments/arguments.hpp"
#include "host/output/process.hpp"
#include "host/recording/progress_bar.hpp"
#include "host/recording/recorder.hpp"
#include "phosphor_version.hpp"
#include "programs/capture/options.hpp"
#include "programs/capture/output_places.hpp"
#include "programs/capture/writers.hpp"

namespace capture {

using recording::GifWriter;
using recording::ProgressBar;
using recording::VideoWriter;
using recording::WriterList;

namespace {

constexpr const char* program_name = "phosphor-capture";

// Every fault as every host program says it (arguments::report).
int report(std::ostream& err, const arguments::Fault& fault) {
    return arguments::report(err, program_name, fault, usage_line);
}

// Help and version are the tool's output: one that cannot be written is a failure.
int print(std::ostream& out, std::ostream& err, const std::string& text) {
    // Cleared first because a stream can fail without setting errno, and a stale value would then
    // be reported as the cause.
    errno = 0;
    // The flush forces buffered text out, so that a full disk shows up in the test below and not
    // after the exit code is chosen.
    out << text << std::flush;
    if (out) return arguments::exit_success;
    const int error = errno;
    return report(err, arguments::failure(std::string("cannot write standard output") +
                                          (error ? std::string(": ") + std::strerror(error) : "")));
}

// The container for --video: its extension's, or MP4 for a stream into a
// pipe or a device, whose name need not have one.
VideoContainer container_for(const std::string& path) {
    // "clip.mkv" is settled here, and a wrong extension throws from video_container. Only a name
    // with no extension goes on: "/dev/null" exists as a device and gets MP4, while a missing
    // "clip", a regular file or a folder is refused.
    if (const std::optional<VideoContainer> container = video_container(path)) return *container;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        return VideoContainer::mp4;
    }
    throw arguments::usage_fault(
        "--video " + path +
        ": the name must end in .mp4 (H.264) or .mkv (Matroska), the kind of file to write");
}

// Every output is opened before the intro runs, so that a bad path is found
// at once; each is written under a temporary name until the end. Returns the
// video's writer, if there is one, for its progress.
VideoWriter* open_outputs(const Options& options, const assets::Tables& advert, WriterList& outputs) {
    // An option that was not given is an empty optional, which compares unequal to "-", so no
    // separate test is needed.
    for (const auto* path : {&options.png_dir, &options.gif_file, &options.video_file, &options.assets_dir}) {
        if (*path == "-") throw arguments::usage_fault("only --dump can write to standard output");
    }
    // Settled before any writer is made, so a bad video name leaves nothing behind. The MP4 for a
    // run without a video is a filler that no writer receives.
    const VideoContainer container =
        options.video_file ? container_for(*options.video_file) : VideoContainer::mp4;
    // Must come before the writers: PngWriter already creates a file in its constructor.
    check_outputs_apart(output_places(options));
    // Folders first: a file may be asked for inside one.
    if (options.png_dir) {
        outputs.add(std::make_unique<PngWriter>(
            *options.png_dir, options.frames.last, options.image_scale(), options.aspect,
            options.smallest ? image::PngPacking::smallest : image::PngPacking::quick));
    }
    if (options.assets_dir) outputs.add(std::make_unique<AssetsWriter>(*options.assets_dir, advert));
    if (options.dump_file) outputs.add(std::make_unique<DumpWriter>(*options.dump_file));
    if (options.gif_file) {
        outputs.add(std::make_unique<GifWriter>(*options.gif_file, options.image_scale(), options.aspect));
    }
    if (!options.video_file) return nullptr;
    auto video =
        std::make_unique<VideoWriter>(*options.video_file, options.video_scale(), container, options.lossy);
    // The plain pointer is taken before the move empties the unique_ptr. The list owns the writer
    // from then on, so the pointer may be used only while the list lives.
    VideoWriter* const writer = video.get();
    outputs.add(std::move(video));
    return writer;
}

// A range of one frame reads "frame 7", a longer one "frames 1-300".
std::string frames_text(std::uint64_t first, std::uint64_t last) {
    return first == last ? "frame " + std::to_string(first)
                         : "frames " + std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool show_progress) {
    Options options;
    try {
        options = parse_arguments(arguments);
    } catch (const arguments::Fault& fault) {
        return report(err, fault);
    }
    if (options.action == Action::help) return print(out, err, help_text());
    if (options.action == Action::version)
        return print(out, err, std::string(program_name) + ' ' + phosphor::version + '\n');

    // The advert is read whole and checked before anything is made; one
    // that is not is never played.
    advert::Block block;
    // Both branches fill the same block, declared outside them so that it outlives the recording
    // that uses its tables.
    if (options.advert_file) {
        std::string error;
        if (!advert::read_advert_file(*options.advert_file, block, error))
            return report(err, arguments::refusal(error));
    } else {
        block = advert::builtin_advert();
    }
    const assets::Tables advert = block.tables();

    try {
        // Declared inside the try so that unwinding destroys the outputs, and with them their
        // temporaries, before a handler below runs.
        WriterList outputs;
        VideoWriter* const video = open_outputs(options, advert, outputs);
        output::stop_if_signalled();

        std::unique_ptr<ProgressBar> bar;
        // Stays null under --quiet or when the caller wants no progress; the uses below test for
        // that.
        if (show_progress && !options.quiet) bar = std::make_unique<ProgressBar>(err);
        recording::Recording recording;
        // When no output takes frames the intro is not run, and recording keeps its initial values
        // for the summary below.
        if (outputs.records_frames()) {
            const recording::Progress progress =
                bar ? recording::progress_on(*bar, options.frames.last, video) : recording::Progress();
            recording = recording::record(options.frames, options.keys, outputs, progress, &advert);
            output::stop_if_signalled();
            // The bar and the messages share err, so the bar is cleared before either failure
            // below is reported.
            if (bar) bar->clear();
            if (!recording.error.empty()) return report(err, arguments::failure(recording.error));
            // Happens when the intro ends before the range begins: for frames 500-600 and an Esc
            // that ends it after 200, there is nothing to keep. Returning here skips publish.
            if (recording.recorded == 0) {
                return report(
                    err, arguments::failure("Esc ended the intro after frame " +
                                            std::to_string(recording.last_frame) + ", before frame " +
                                            std::to_string(options.frames.first) + ": nothing recorded"));
            }
        }
        if (bar && video) recording::show_encoding(*bar, *video);
        outputs.finish();
        // The bar is done with before the summary line goes to the same stream.
        bar.reset();
        outputs.publish();
        // A signal noticed this late still decides the exit code, and the summary is not printed.
        if (const int signal = output::termination_signal()) return arguments::interrupted_exit(signal);
        if (!options.quiet) {
            std::string line = program_name + std::string(": ");
            if (recording.ended_by_keys) {
                line += "Esc from --keys ended the intro after frame " +
                        std::to_string(recording.last_frame) + "; ";
            }
            if (recording.recorded > 0) {
                // The last frame comes from the count recorded, not from the range asked for: with
                // 100-400 asked for and 151 frames recorded, it is 100 + 151 - 1 = 250.
                line += frames_text(options.frames.first, options.frames.first + recording.recorded - 1) +
                        " written to ";
            } else {
                line += "wrote ";
            }
            // Goes to err because --dump may be sending frames to standard output, which the text
            // would corrupt.
            err << line << outputs.summary() << '\n' << std::flush;
        }
        return arguments::exit_success;
    } catch (const arguments::Fault& fault) {
        // The outputs are gone by now: their temporaries removed, ffmpeg stopped.
        if (const int signal = output::termination_signal();
            signal && fault.kind() == arguments::Fault::Kind::failure)
            return arguments::interrupted_exit(signal);
        return report(err, fault);
    } catch (const std::exception& error) {
        // Exceptions from the standard library, such as std::bad_alloc, follow the same rule: the
        // signal first, otherwise an ordinary failure.
        if (const int signal = output::termination_signal()) return arguments::interrupted_exit(signal);
        return report(err, arguments::failure(error.what()));
    }
}

}  // namespace capture
