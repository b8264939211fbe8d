#include "programs/make/maker.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "assets/advert.hpp"
#include "assets/rules.hpp"
#include "host/advert/advert_file.hpp"
#include "host/advert/archive.hpp"
#include "host/advert/fault_lines.hpp"
#include "host/advert/file_id.hpp"
#include "host/advert/maker_font.hpp"
#include "host/advert/page_text.hpp"
#include "host/advert/rule_text.hpp"
#include "host/archive/zip_file.hpp"
#include "host/drawing/icon.hpp"
#include "host/drawing/preview.hpp"
#include "host/image/image.hpp"
#include "host/logo/decode.hpp"
#include "host/logo/logo.hpp"
#include "host/output/process.hpp"
#include "host/png/picture_png.hpp"
#include "host/png/template.hpp"
#include "host/recording/progress_bar.hpp"
#include "host/recording/recorder.hpp"
#include "host/recording/writers.hpp"
#include "phosphor_version.hpp"
#include "platform/platform.hpp"
#include "programs/make/options.hpp"
#include "programs/make/output_folder.hpp"

namespace make {

namespace {

constexpr const char* program_name = "phosphor-make";

// An input that breaks a rule, or a place that cannot be used, is refused
// with one line that begins with its place (exit code 2, nothing written).

// Help and version are the tool's output: one that cannot be written is a failure.
int print(std::ostream& out, std::ostream& err, const std::string& text) {
    errno = 0;
    out << text << std::flush;
    if (out) return arguments::exit_success;
    const int error = errno;
    return arguments::report(err, program_name,
                             arguments::failure(std::string("cannot write standard output") +
                                                (error ? std::string(": ") + std::strerror(error) : "")));
}

// An input, read whole up to the limit of every file the advert tools read
// (16 MB): a larger file, or one without end, is refused unread.
std::vector<std::uint8_t> read_input(const std::string& path, const char* more_than) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!advert::read_file_up_to(path, advert::max_advert_file_bytes, more_than, bytes, error))
        throw arguments::placed_refusal(error);
    return bytes;
}

// Refused with every fault of the inputs, a line each.
void refuse_if_any(const advert::FaultLines& faults) {
    if (!faults.empty()) throw arguments::placed_refusals(faults.lines());
}

// The advert's tables: each input given replaces the built-in one. A made
// advert is a version-2 block, its window tinted as --tint says. The
// built-in picture comes in the maker's font (host/advert/maker_font.hpp); a
// picture given keeps its strips, and its second strip, when empty, is
// filled from the maker's font with a note on `err`.
struct Tables {
    std::array<std::uint8_t, assets::picture_bytes> picture;
    std::array<std::uint8_t, platform::dac_bytes> palette;
    std::array<std::uint8_t, assets::message_field_bytes> scroll_text{};
    assets::WindowTable window = assets::red_window;
    assets::Tables tables() const {
        return {2, picture.data(), palette.data(), window.bytes, scroll_text.data()};
    }
};

// A logo or font file in RGBA, or a fault at the file.
bool read_image(const std::string& path, logo::Image& image, advert::FaultLines& faults) {
    const std::vector<std::uint8_t> bytes = read_input(path, "any picture");
    std::string error;
    if (logo::decode(bytes.data(), bytes.size(), image, error)) return true;
    assets::Diagnostic& fault = faults.faults().add();
    advert::fail(fault, "");
    advert::append(fault, error.c_str());
    faults.take(path);
    return false;
}

// Every fault of every input is refused at once, each at its place.
std::unique_ptr<Tables> read_tables(const Options& options, std::ostream& err) {
    const assets::Tables builtin = assets::tables_of_block(assets::builtin_block);
    auto tables = std::make_unique<Tables>();
    std::memcpy(tables->picture.data(), builtin.picture, tables->picture.size());
    advert::draw_maker_font(tables->picture.data());
    std::memcpy(tables->palette.data(), builtin.palette, tables->palette.size());
    std::memcpy(tables->scroll_text.data(), builtin.scroll_text, assets::scroll_text_bytes);
    auto faults = std::make_unique<advert::FaultLines>();
    assets::MessageOrigins origins;
    if (options.message_file) {
        const std::vector<std::uint8_t> text =
            read_input(*options.message_file, "any message in its text form");
        std::uint8_t message[assets::message_field_bytes];
        if (assets::parse_message(reinterpret_cast<const char*>(text.data()), text.size(), message,
                                  faults->faults(), &origins))
            std::memcpy(tables->scroll_text.data(), message, sizeof message);
        faults->take(*options.message_file);
    }
    if (options.picture_file) {
        const std::vector<std::uint8_t> png = read_input(*options.picture_file, advert::any_picture_file);
        auto picture = std::make_unique<png::PictureTables>();
        if (png::read_picture_png(png.data(), png.size(), *picture, faults->faults())) {
            tables->picture = picture->picture;
            tables->palette = picture->palette;
            if (advert::fill_empty_second_strip(tables->picture.data()))
                err << program_name << ": note: " << arguments::shown(*options.picture_file) << ": "
                    << advert::second_strip_filled << '\n';
        }
        faults->take(*options.picture_file);
    }
    if (options.logo_file) {
        logo::Image image;
        if (read_image(*options.logo_file, image, *faults))
            png::place_logo(logo::fit(image, options.fitting), tables->picture.data(),
                            tables->palette.data());
    }
    if (options.font_file) {
        logo::Image font;
        if (read_image(*options.font_file, font, *faults)) {
            png::read_font(font, tables->picture.data(), faults->faults());
            faults->take(*options.font_file);
        }
    }
    tables->window = assets::window_of(options.tint);
    refuse_if_any(*faults);
    // What the inputs hold together: each character of the message needs
    // its glyph in the picture's strips. A fault lies in the message, at its
    // line of the text when it came from one.
    assets::custom_faults(tables->tables(), faults->faults());
    if (options.classic && faults->faults().count() == 0)
        assets::classic_message_faults(tables->scroll_text.data(), tables->scroll_text.size(),
                                       faults->faults());
    if (options.message_file)
        faults->take(*options.message_file, &origins);
    else
        faults->take(options.picture_file ? *options.picture_file : std::string(program_name));
    refuse_if_any(*faults);
    return tables;
}

// The files the run reads, which no folder it replaces may hold.
std::vector<std::string> inputs_of(const Options& options) {
    std::vector<std::string> inputs;
    for (const auto* input : {&options.message_file, &options.picture_file, &options.diz_file,
                              &options.logo_file, &options.font_file})
        if (*input) inputs.push_back(**input);
    return inputs;
}

// The output folder's place: its parent must be a folder, and the folder
// itself may exist only with --force, and only as one that phosphor-make
// made and may replace.
void check_out_dir(const Options& options) {
    const std::string& out_dir = options.template_dir ? *options.template_dir : options.out_dir;
    const std::string option = options.template_dir ? "--template " : "--out ";
    std::string dir = out_dir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const auto slash = dir.find_last_of('/');
    const std::string base = slash == std::string::npos ? dir : dir.substr(slash + 1);
    if (base == "." || base == ".." || base == "/" || base.empty())
        throw arguments::placed_refusal(option + out_dir + ": name a new folder, not " + base);
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    struct stat status;
    if (::stat(parent.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw arguments::placed_refusal(option + out_dir + ": the folder " + parent +
                                        " it goes into does not exist");
    if (::lstat(dir.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode))
            throw arguments::placed_refusal(option + out_dir + ": exists and is not a folder");
        if (!options.force)
            throw arguments::placed_refusal(option + out_dir + ": exists; --force replaces it");
        check_replaceable(out_dir, inputs_of(options));
    }
}

std::vector<std::uint8_t> bytes_of(const CarriedFile& file) { return {file.data, file.data + file.size}; }

// The page's link preview (og-image.png) shows a frame of the intro, the
// board's name on it: drawn again from the new advert, as the build draws it
// for the built-in one.
class PreviewFrame final : public recording::FrameWriter {
   public:
    void frame(std::uint64_t, const std::uint8_t* pixels, const std::uint8_t* dac) override {
        png = image::encode_png(drawing::link_preview(pixels), dac, image::PngPacking::runs);
    }
    void finish() override {}
    void publish() override {}
    std::string summary() const override { return "og-image.png"; }
    std::vector<std::uint8_t> png;
};

std::vector<std::uint8_t> link_preview(const assets::Tables& advert) {
    PreviewFrame writer;
    recording::record({drawing::preview_frame, drawing::preview_frame}, {}, writer, {}, &advert);
    if (writer.png.empty())
        throw arguments::failure("the intro ended before frame " + std::to_string(drawing::preview_frame));
    return writer.png;
}

// The page's icons, drawn from the board's own logo as the desktop icon is
// from the built-in one.
std::vector<std::uint8_t> page_icon(const assets::Tables& advert, int size) {
    const drawing::RgbaImage icon = drawing::render_icon(size, advert);
    return image::encode_rgba_png(icon.width, icon.height, icon.pixels.data());
}

// FILE_ID.DIZ: the file --diz names, checked, or one made from the advert.
std::string file_id(const Options& options, const assets::Tables& advert, const std::string& board) {
    if (!options.diz_file) return advert::file_id_diz(advert.scroll_text, board);
    const std::vector<std::uint8_t> text = read_input(*options.diz_file, "any FILE_ID.DIZ");
    std::string diz;
    assets::Diagnostic diagnostic;
    if (!advert::read_file_id_diz(reinterpret_cast<const char*>(text.data()), text.size(), diz, diagnostic))
        throw arguments::broken_rule(*options.diz_file, diagnostic);
    return diz;
}

// A file this run wrote, read back whole.
std::vector<std::uint8_t> read_back(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw arguments::failure("cannot read back " + path + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) throw arguments::failure("cannot read back " + path);
    return bytes;
}

// A folder of the system's temporary files for the recordings, removed with
// what is left in it when it goes.
class Scratch {
   public:
    Scratch() {
        const char* base = std::getenv("TMPDIR");
        path_ = std::string(base && *base ? base : "/tmp") + "/phosphor-make.XXXXXX";
        if (::mkdtemp(path_.data()) == nullptr)
            throw arguments::failure("cannot make a folder in " + output::parent_of(path_) + ": " +
                                     std::strerror(errno));
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        for (const std::string& file : files_) ::unlink(file.c_str());
        ::rmdir(path_.c_str());
    }
    std::string file(const std::string& name) {
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }

   private:
    std::string path_;
    std::vector<std::string> files_;
};

// NAME.gif and NAME.mp4, recorded as phosphor-capture --gif and --video
// --lossy record one pass of the message, with its progress bar on a
// terminal, into a scratch folder, and read back whole: the output folder
// lists every file it holds with its CRC-32.
struct Recorded {
    std::vector<std::uint8_t> gif, video;
};

Recorded record_gif_and_video(const Options& options, const assets::Tables& advert, std::ostream& err,
                              bool show_progress) {
    Recorded recorded;
    if (!options.gif && !options.video) return recorded;
    Scratch scratch;
    const std::string gif = scratch.file(options.name + ".gif"), video = scratch.file(options.name + ".mp4");
    {
        recording::WriterList outputs;
        recording::VideoWriter* video_writer = nullptr;
        if (options.gif) outputs.add(std::make_unique<recording::GifWriter>(gif, 1, false));
        if (options.video) {
            auto writer = std::make_unique<recording::VideoWriter>(video, recording::default_lossy_scale,
                                                                   recording::VideoContainer::mp4, true);
            video_writer = writer.get();
            outputs.add(std::move(writer));
        }
        std::unique_ptr<recording::ProgressBar> bar;
        if (show_progress) bar = std::make_unique<recording::ProgressBar>(err);
        const recording::FrameRange frames;
        const recording::Recording made = recording::record(
            frames, {}, outputs,
            bar ? recording::progress_on(*bar, frames.last, video_writer) : recording::Progress(), &advert);
        output::stop_if_signalled();
        if (bar) bar->clear();
        if (!made.error.empty()) throw arguments::failure(made.error);
        if (bar && video_writer) recording::show_encoding(*bar, *video_writer);
        outputs.finish();
        bar.reset();
        outputs.publish();
    }
    if (options.gif) recorded.gif = read_back(gif);
    if (options.video) recorded.video = read_back(video);
    return recorded;
}

}  // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
        const Carried& carried, bool show_progress) {
    Options options;
    try {
        options = parse_arguments(arguments);
    } catch (const arguments::Fault& fault) {
        return arguments::report(err, program_name, fault, usage_line);
    }
    if (options.action == Action::help) return print(out, err, help_text());
    if (options.action == Action::version)
        return print(out, err, std::string(program_name) + ' ' + phosphor::version + '\n');

    advert::Block block;
    std::vector<std::uint8_t> dos_program;
    std::vector<std::vector<std::uint8_t>> web_page;
    std::string diz;
    std::vector<std::uint8_t> zip;
    Recorded recorded;
    // The link preview's run of the intro goes on in a thread of its own
    // while this one packs the DOS program (LZ4 HC's optimal parse) and
    // makes the other files; the two share nothing but the block.
    std::vector<std::uint8_t> preview;
    std::exception_ptr preview_fault;
    std::jthread previewer;
    try {
        check_out_dir(options);
        const std::unique_ptr<Tables> tables = read_tables(options, err);
        block = advert::block_of(tables->tables());
        {
            const HeldSignals held;  // for good in the thread
            previewer = std::jthread([&] {
                try {
                    preview = link_preview(block.tables());
                } catch (...) {
                    preview_fault = std::current_exception();
                }
            });
        }
        const assets::Tables tables_made = block.tables();
        if (options.template_dir) {
            const std::vector<png::TemplateFile> files = png::template_of(tables_made);
            OutputFolder folder(*options.template_dir);
            for (const png::TemplateFile& file : files)
                folder.write(file.name, file.bytes.data(), file.bytes.size());
            folder.commit(options.force, inputs_of(options));
            return arguments::exit_success;
        }
        const advert::PageWords words =
            advert::page_words(tables_made.scroll_text, options.board ? &*options.board : nullptr,
                               options.description ? &*options.description : nullptr, options.credit);
        diz = file_id(options, tables_made, words.board);

        // Every file but the preview is made in memory first; the carried
        // ones were checked by the build, so a fault here is the maker's own.
        std::string error;
        dos_program = bytes_of(carried.dos_program);
        if (!advert::replace_packed(dos_program, block, carried.dos_program.name, error))
            throw arguments::failure(error);
        // The page is the board's: its words, its link preview and its icons.
        for (const CarriedFile& file : carried.web_page) {
            // The link preview comes from the thread when the folder is written.
            web_page.push_back(file.name == "og-image.png" ? std::vector<std::uint8_t>() : bytes_of(file));
            std::vector<std::uint8_t>& made = web_page.back();
            if (file.name == "phosphor.wasm" && !advert::replace_block(made, block, file.name, error))
                throw arguments::failure(error);
            if (file.name == "index.html") {
                std::string page(made.begin(), made.end());
                if (!advert::fill_page(page, words, tables_made.scroll_text, error))
                    throw arguments::failure(file.name + ": " + error);
                made.assign(page.begin(), page.end());
            }
            if (file.name == "favicon.png") made = page_icon(tables_made, drawing::favicon_size);
            if (file.name == "icon-192.png") made = page_icon(tables_made, drawing::page_icon_size);
        }
        // The archive for the boards, as the maker's page writes it too
        // (host/advert/archive.hpp).
        if (options.zip) {
            const std::string com_name = options.name + ".COM";
            zip = archive::zip(
                {{com_name, dos_program.data(), dos_program.size()},
                 {advert::file_id_name, reinterpret_cast<const std::uint8_t*>(diz.data()), diz.size()}},
                advert::archive_level, advert::dos_date(advert::archive_date(tables_made.scroll_text)),
                advert::dos_time);
        }
        recorded = record_gif_and_video(options, tables_made, err, show_progress);
    } catch (const arguments::Fault& fault) {
        if (const int signal = output::termination_signal()) return arguments::interrupted_exit(signal);
        return arguments::report(err, program_name, fault);
    } catch (const std::exception& error) {
        return arguments::report(err, program_name, arguments::failure(error.what()));
    }

    try {
        OutputFolder folder(options.out_dir);
        folder.write(options.name + ".COM", dos_program.data(), dos_program.size());
        folder.write(options.name + ".advert", block.bytes.data(), block.size);
        folder.write(advert::file_id_name, diz.data(), diz.size());
        if (options.zip) folder.write(advert::archive_name(options.name), zip.data(), zip.size());
        if (options.gif) folder.write(options.name + ".gif", recorded.gif.data(), recorded.gif.size());
        if (options.video) folder.write(options.name + ".mp4", recorded.video.data(), recorded.video.size());
        folder.make_folder("web");
        for (std::size_t i = 0; i < web_page.size(); ++i) {
            if (carried.web_page[i].name == "og-image.png") {
                previewer.join();
                if (preview_fault) std::rethrow_exception(preview_fault);
                web_page[i] = std::move(preview);
            }
            folder.write("web/" + carried.web_page[i].name, web_page[i].data(), web_page[i].size());
        }
        folder.commit(options.force, inputs_of(options));
    } catch (const arguments::Fault& fault) {
        return arguments::report(err, program_name, fault);
    } catch (const std::exception& error) {
        return arguments::report(err, program_name, arguments::failure(error.what()));
    }
    return arguments::exit_success;
}

}  // namespace make
