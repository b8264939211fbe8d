#include "tool.hpp"

#include <chrono>
#include <memory>

#include "options.hpp"
#include "recorder.hpp"
#include "writers.hpp"

#ifndef PHOSPHOR_VERSION
#error "PHOSPHOR_VERSION comes from the project's version in CMake"
#endif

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

// A bar on one terminal line, redrawn ten times a second at most.
class ProgressBar {
public:
    ProgressBar(std::ostream& err, std::uint64_t last) : err_(err), last_(last) {}
    ~ProgressBar() {
        if (drawn_) err_ << "\r\033[K" << std::flush;
    }

    void show(std::uint64_t frame) {
        const auto now = std::chrono::steady_clock::now();
        if (drawn_ && now - shown_ < std::chrono::milliseconds(100) && frame != last_) return;
        shown_ = now;
        drawn_ = true;
        constexpr int cells = 40;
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

}  // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool show_progress) {
    Options options;
    try {
        options = parse_arguments(arguments);
    } catch (const UsageError& error) {
        return usage_error(err, error.what());
    }
    if (options.action == Action::help) {
        out << help_text();
        return exit_success;
    }
    if (options.action == Action::version) {
        out << program_name << ' ' << PHOSPHOR_VERSION << '\n';
        return exit_success;
    }

    try {
        // Every output is opened before the intro runs, so a bad path is
        // found at once and no half-made file is left behind.
        WriterList writers;
        for (const auto* path : {&options.png_dir, &options.gif_file, &options.video_file, &options.assets_dir}) {
            if (*path == "-") throw PathError("only --dump can write to standard output");
        }
        if (options.dump_file) writers.add(std::make_unique<DumpWriter>(*options.dump_file));
        if (options.png_dir) {
            writers.add(std::make_unique<PngWriter>(*options.png_dir, options.image_scale(), options.aspect));
        }
        if (options.gif_file) {
            writers.add(std::make_unique<GifWriter>(*options.gif_file, options.image_scale(), options.aspect));
        }
        if (options.video_file) writers.add(std::make_unique<VideoWriter>(*options.video_file, options.video_scale()));
        if (options.assets_dir) write_assets(*options.assets_dir);
        if (writers.empty()) return exit_success;

        std::unique_ptr<ProgressBar> bar;
        Progress progress;
        if (show_progress && !options.quiet) {
            bar = std::make_unique<ProgressBar>(err, options.frames.last);
            progress = [&bar](std::uint64_t frame) { bar->show(frame); };
        }
        const Recording recording = record(options.frames, options.keys, writers, progress);
        bar.reset();

        if (!recording.error.empty()) return failure(err, recording.error);
        if (recording.recorded == 0) {
            return failure(err, "Esc ended the intro after frame " + std::to_string(recording.last_frame) +
                                    ", before frame " + std::to_string(options.frames.first) + ": nothing recorded");
        }
        writers.finish();
        if (recording.ended_by_keys && !options.quiet) {
            err << program_name << ": Esc ended the intro after frame " << recording.last_frame << '\n';
        }
        return exit_success;
    } catch (const PathError& error) {
        return usage_error(err, error.what());
    } catch (const std::exception& error) {
        return failure(err, error.what());
    }
}

}  // namespace capture
