#include "programs/make/maker.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <array>
#include <exception>
#include <thread>

#include "host/advert/advert_file.hpp"
#include "host/png/picture_png.hpp"
#include "assets/advert.hpp"
#include "assets/rules.hpp"
#include "host/image/image.hpp"
#include "host/recording/recorder.hpp"
#include "host/advert/file_id.hpp"
#include "programs/make/options.hpp"
#include "programs/make/output_folder.hpp"
#include "phosphor_version.hpp"
#include "platform/platform.hpp"
#include "host/drawing/preview.hpp"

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

// The advert's tables: each input given replaces the built-in one.
struct Tables {
    std::array<std::uint8_t, assets::picture_bytes> picture;
    std::array<std::uint8_t, platform::dac_bytes> palette;
    std::array<std::uint8_t, assets::scroll_text_bytes> scroll_text;
};

Tables read_tables(const Options& options) {
    const assets::Tables builtin = assets::tables_of_block(assets::builtin_block);
    Tables tables;
    std::memcpy(tables.picture.data(), builtin.picture, tables.picture.size());
    std::memcpy(tables.palette.data(), builtin.palette, tables.palette.size());
    std::memcpy(tables.scroll_text.data(), builtin.scroll_text, tables.scroll_text.size());
    assets::Diagnostic diagnostic;
    if (options.message_file) {
        const std::vector<std::uint8_t> text = read_input(*options.message_file, "any message in its text form");
        std::uint8_t message[assets::scroll_text_bytes];
        if (!assets::parse_message(reinterpret_cast<const char*>(text.data()), text.size(), message, diagnostic))
            throw arguments::broken_rule(*options.message_file, diagnostic);
        std::memcpy(tables.scroll_text.data(), message, sizeof message);
    }
    if (options.picture_file) {
        const std::vector<std::uint8_t> png = read_input(*options.picture_file, advert::any_picture_file);
        png::PictureTables picture;
        if (!png::read_picture_png(png.data(), png.size(), picture, diagnostic))
            throw arguments::broken_rule(*options.picture_file, diagnostic);
        tables.picture = picture.picture;
        tables.palette = picture.palette;
    }
    return tables;
}

// The files the run reads, which no folder it replaces may hold.
std::vector<std::string> inputs_of(const Options& options) {
    std::vector<std::string> inputs;
    for (const auto* input : {&options.message_file, &options.picture_file})
        if (*input) inputs.push_back(**input);
    return inputs;
}

// The output folder's place: its parent must be a folder, and the folder
// itself may exist only with --force, and only as one that phosphor-make
// made and may replace.
void check_out_dir(const Options& options) {
    std::string dir = options.out_dir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const auto slash = dir.find_last_of('/');
    const std::string base = slash == std::string::npos ? dir : dir.substr(slash + 1);
    if (base == "." || base == ".." || base == "/" || base.empty())
        throw arguments::placed_refusal("--out " + options.out_dir + ": name a new folder, not " + base);
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    struct stat status;
    if (::stat(parent.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw arguments::placed_refusal("--out " + options.out_dir + ": the folder " + parent + " it goes into does not exist");
    if (::lstat(dir.c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode))
            throw arguments::placed_refusal("--out " + options.out_dir + ": exists and is not a folder");
        if (!options.force) throw arguments::placed_refusal("--out " + options.out_dir + ": exists; --force replaces it");
        check_replaceable(options.out_dir, inputs_of(options));
    }
}

std::vector<std::uint8_t> bytes_of(const CarriedFile& file) { return {file.data, file.data + file.size}; }

// The page's link preview (og-image.png) shows a frame of the intro, the
// board's name on it: drawn again from the new advert, as the build draws it
// for the built-in one. The page's icons are the program's and stay.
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

}  // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, const Carried& carried) {
    Options options;
    try {
        options = parse_arguments(arguments);
    } catch (const arguments::Fault& fault) {
        return arguments::report(err, program_name, fault, usage_line);
    }
    if (options.action == Action::help) return print(out, err, help_text());
    if (options.action == Action::version) return print(out, err, std::string(program_name) + ' ' + phosphor::version + '\n');

    advert::Block block;
    std::vector<std::uint8_t> dos_program;
    std::vector<std::vector<std::uint8_t>> web_page;
    // The link preview's run of the intro goes on in a thread of its own
    // while this one packs the DOS program (LZ4 HC's longest search) and
    // writes the other files; the two share nothing but the block.
    std::vector<std::uint8_t> preview;
    std::exception_ptr preview_fault;
    std::jthread previewer;
    try {
        check_out_dir(options);
        const Tables tables = read_tables(options);
        std::uint8_t bytes[assets::advert_block_bytes];
        assets::write_block({tables.picture.data(), tables.palette.data(), tables.scroll_text.data()}, bytes);
        std::memcpy(block.bytes.data(), bytes, sizeof bytes);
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

        // Every file but the preview is made in memory first; the carried
        // ones were checked by the build, so a fault here is the maker's own.
        std::string error;
        dos_program = bytes_of(carried.dos_program);
        if (!advert::replace_packed(dos_program, block, carried.dos_program.name, error))
            throw arguments::failure(error);
        for (const CarriedFile& file : carried.web_page) {
            web_page.push_back(file.name == "og-image.png" ? std::vector<std::uint8_t>() : bytes_of(file));
            if (file.name == "phosphor.wasm" && !advert::replace_block(web_page.back(), block, file.name, error))
                throw arguments::failure(error);
        }
    } catch (const arguments::Fault& fault) {
        return arguments::report(err, program_name, fault);
    } catch (const std::exception& error) {
        return arguments::report(err, program_name, arguments::failure(error.what()));
    }

    try {
        OutputFolder folder(options.out_dir);
        folder.write(options.name + ".COM", dos_program.data(), dos_program.size());
        folder.write(options.name + ".advert", block.bytes.data(), block.bytes.size());
        const std::string diz = advert::file_id_diz(block.tables().scroll_text);
        folder.write("FILE_ID.DIZ", diz.data(), diz.size());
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
