/*
 * Runs the command line tool from arguments to exit status. After parsing, help and version are
 * answered at once; otherwise the outputs are opened, the intro is recorded into them if they need
 * frames, and they are finished and then published. A return or exception before publishing
 * destroys the list of writers without that step. Errors and progress go to err, because a dump
 * may be using standard output, and a termination signal takes precedence over an ordinary error
 * when the exit status is chosen.
 */
#include "tool.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "options.hpp"
#include "output_places.hpp"
#include "phosphor_version.hpp"
#include "process.hpp"
#include "recorder.hpp"
#include "writers.hpp"

namespace capture {

namespace {

constexpr const char* program_name = "phosphor-capture";

int usage_error(std::ostream& err, const std::string& message) {
    err << program_name << ": " << message << '\n' << usage_line << '\n';
    return exit_usage;
}

int failure(std::ostream& err, const std::string& message) {
    err << program_name << ": " << message << '\n';
    return exit_failure;
}

// Help and version are the tool's output: one that cannot be written is a failure.
int print(std::ostream& out, std::ostream& err, const std::string& text) {
    // Cleared so that an old error is not blamed for this write; if it is still zero afterwards,
    // the message gives no reason.
    errno = 0;
    out << text << std::flush;
    if (out) return exit_success;
    const int error = errno;
    return failure(err, std::string("cannot write standard output") + (error ? std::string(": ") + std::strerror(error) : ""));
}

// A bar on one terminal line, redrawn ten times a second at most.
class ProgressBar {
public:
    ProgressBar(std::ostream& err, std::uint64_t last) : err_(err), last_(last) {}
    ~ProgressBar() {
        // Returns to the start of the line and erases it, so that the next message begins on a
        // clean line.
        if (drawn_) err_ << "\r\033[K" << std::flush;
    }

    void show(std::uint64_t frame) {
        const auto now = std::chrono::steady_clock::now();
        // The first call and the last frame are drawn whatever the time, so the bar can reach its
        // end.
        if (drawn_ && now - shown_ < std::chrono::milliseconds(100) && frame != last_) return;
        shown_ = now;
        drawn_ = true;
        constexpr int cells = 40;
        // Needs last_ above zero and frame no greater than last_, or the count of blanks below
        // would go negative. Frame 350 of 700 fills 350 * 40 / 700 = 20 cells and shows 50%.
        const int filled = static_cast<int>(frame * cells / last_);
        err_ << "\rframe " << frame << '/' << last_ << " [" << std::string(std::size_t(filled), '#')
             << std::string(std::size_t(cells - filled), ' ') << "] " << frame * 100 / last_ << '%' << std::flush;
    }

private:
    std::ostream& err_;
    std::uint64_t last_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point shown_{};
};

// Every output is opened before the intro runs, so that a bad path is found
// at once; each is written under a temporary name until the end.
void open_outputs(const Options& options, WriterList& outputs) {
    for (const auto* path : {&options.png_dir, &options.gif_file, &options.video_file, &options.assets_dir}) {
        // An output that was not asked for holds no value and so never equals "-".
        if (*path == "-") throw UsageError("only --dump can write to standard output");
    }
    // Done before the first writer is made, so that a clash is found before any of them touches
    // its path.
    check_outputs_apart(output_places(options));
    // Folders first: a file may be asked for inside one.
    if (options.png_dir) {
        outputs.add(std::make_unique<PngWriter>(*options.png_dir, options.frames.last, options.image_scale(),
                                                options.aspect));
    }
    if (options.assets_dir) outputs.add(std::make_unique<AssetsWriter>(*options.assets_dir));
    if (options.dump_file) outputs.add(std::make_unique<DumpWriter>(*options.dump_file));
    if (options.gif_file) {
        outputs.add(std::make_unique<GifWriter>(*options.gif_file, options.image_scale(), options.aspect));
    }
    if (options.video_file) outputs.add(std::make_unique<VideoWriter>(*options.video_file, options.video_scale()));
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool show_progress) {
    Options options;
    try {
        options = parse_arguments(arguments);
    } catch (const UsageError& error) {
        return usage_error(err, error.what());
    }
    if (options.action == Action::help) return print(out, err, help_text());
    if (options.action == Action::version) return print(out, err, std::string(program_name) + ' ' + phosphor::version + '\n');

    try {
        // Declared inside the try, so that unwinding destroys the writers before a handler below
        // runs.
        WriterList outputs;
        open_outputs(options, outputs);
        stop_if_signalled();

        Recording recording;
        // Without an output that needs frames the intro is not run, and recording keeps its
        // defaults, so the note about Esc below stays silent.
        if (outputs.records_frames()) {
            std::unique_ptr<ProgressBar> bar;
            Progress progress;
            if (show_progress && !options.quiet) {
                bar = std::make_unique<ProgressBar>(err, options.frames.last);
                // Holds a reference to bar, so it may be called only while record runs, before the
                // reset below.
                progress = [&bar](std::uint64_t frame) { bar->show(frame); };
            }
            recording = record(options.frames, options.keys, outputs, progress);
            // Erases the bar before any message is printed.
            bar.reset();
            // A signal also ends record early, so it is looked for before the recording is judged;
            // otherwise an interrupted run could be reported as one with nothing recorded.
            stop_if_signalled();
            if (!recording.error.empty()) return failure(err, recording.error);
            // Happens when Esc from the keys comes before the range begins, for example at frame
            // 40 when recording starts at 100. Returning here skips publish.
            if (recording.recorded == 0) {
                return failure(err, "Esc ended the intro after frame " + std::to_string(recording.last_frame) +
                                        ", before frame " + std::to_string(options.frames.first) + ": nothing recorded");
            }
        }
        // Finishing is a separate step before publishing, so an exception while finishing means
        // that publish is not called at all.
        outputs.finish();
        outputs.publish();
        if (const int signal = termination_signal()) return interrupted_exit(signal);
        // A range cut short by Esc is still a success once something was recorded; the note only
        // tells where it ended.
        if (recording.ended_by_keys && !options.quiet) {
            err << program_name << ": Esc ended the intro after frame " << recording.last_frame << '\n';
        }
        return exit_success;
    } catch (const UsageError& error) {
        return usage_error(err, error.what());
    } catch (const std::exception& error) {
        // The outputs are gone by now: their temporaries removed, ffmpeg stopped.
        if (const int signal = termination_signal()) return interrupted_exit(signal);
        return failure(err, error.what());
    }
}

}  // namespace capture
