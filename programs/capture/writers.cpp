/*
 * Writes frames as raw records or as numbered PNGs, and an advert's tables as a fixed set of
 * files. Each writer first puts its data down, then finish completes it and publish gives it its
 * final name, so finish must come before publish. DumpWriter and AssetsWriter leave the temporary
 * files to OutputFile. PngWriter manages its own, and keeps only the first frame's number and two
 * counts, from which it works out every name again.
 */
#include "programs/capture/writers.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "assets/advert.hpp"
#include "host/advert/message_text.hpp"
#include "host/output/process.hpp"
#include "host/png/template.hpp"
#include "platform/platform.hpp"
#include "platforms/virtual_pc/machine.hpp"

namespace capture {

using recording::byte_size;
using recording::counted;

namespace {

constexpr int width = platform::screen_width;
constexpr int height = platform::screen_height;

}  // namespace

// ---- Dump ------------------------------------------------------------------

void DumpWriter::frame(std::uint64_t, const std::uint8_t* pixels, const std::uint8_t* dac) {
    // Records have a fixed size and no header or frame number, so a reader finds the nth one by
    // its position alone.
    file_.write(pixels, platform::screen_bytes);
    file_.write(dac, platform::dac_bytes);
    ++frames_;
}

std::string DumpWriter::summary() const {
    return file_.target() + " (" + counted(frames_, "frame", "frames") + ", " +
           byte_size(file_.bytes_written()) + ")";
}

// ---- PNG -------------------------------------------------------------------

int frame_name_digits(std::uint64_t last) {
    // 300 has three digits and is raised to 5, while 123456 gives 6. Zero counts as one digit
    // before the minimum applies.
    int digits = 1;
    for (std::uint64_t rest = last; rest >= 10; rest /= 10) ++digits;
    return digits < 5 ? 5 : digits;
}

std::string frame_file_name(std::uint64_t number, int digits) {
    // Room for the longest name: 6 characters, 20 digits of a 64-bit number, 4 for the extension
    // and the ending zero make 31.
    char name[40];
    // The width only pads: 42 with 5 digits gives "frame_00042.png", and a longer number is never
    // cut.
    std::snprintf(name, sizeof name, "frame_%0*llu.png", digits, static_cast<unsigned long long>(number));
    return name;
}

PngWriter::PngWriter(const std::string& directory, std::uint64_t last, int scale, bool aspect,
                     image::PngPacking packing)
    : directory_(directory),
      digits_(frame_name_digits(last)),
      scale_(scale),
      aspect_(aspect),
      packing_(packing) {
    // mkostemp replaces the six X's with characters that make a new name and creates the file in
    // one step. While the marker exists, another run in this folder cannot draw the same
    // characters, so the temporaries of the two runs stay apart.
    std::string marker = directory_.file(".frames.partial-XXXXXX");
    const int fd = ::mkostemp(marker.data(), O_CLOEXEC);
    if (fd < 0)
        throw arguments::failure("cannot write into " + directory_.path() + ": " + std::strerror(errno));
    ::close(fd);
    marker_ = std::move(marker);
    // The last six characters are the ones mkostemp chose; a marker ending in "a1B2c3" gives
    // ".partial-a1B2c3".
    suffix_ = ".partial-" + marker_.substr(marker_.size() - 6);
}

// Removes only the temporaries that were not renamed: with first_ 100, written_ 10 and published_
// 4, those of frames 104 to 109. After a full publish only the marker is left to remove.
PngWriter::~PngWriter() {
    for (std::uint64_t i = published_; i < written_; ++i) ::unlink(temporary(first_ + i).c_str());
    if (!marker_.empty()) ::unlink(marker_.c_str());
}

// Called again by publish and the destructor, so it must give the same name each time; digits_ and
// suffix_ may not change after construction.
std::string PngWriter::temporary(std::uint64_t number) const {
    return directory_.file(output::temporary_name(frame_file_name(number, digits_), suffix_));
}

void PngWriter::frame(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac) {
    // Later frames must follow without gaps, because publish and the destructor reach them as
    // first_ plus an index.
    if (written_ == 0) first_ = number;
    const std::vector<std::uint8_t> png =
        image::encode_png(image::scale_image(pixels, width, height, scale_, aspect_), dac, packing_);
    const std::string path = temporary(number);
    const std::string shown = final_name(number);
    // O_EXCL fails if the name is already there, so no existing file or link is written through.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw arguments::failure("cannot write " + shown + ": " + std::strerror(errno));
    // Counted as soon as the file exists, before its bytes are written, so that the destructor
    // also removes a half-written one. A file that could not be opened is not counted.
    ++written_;
    try {
        output::write_all(fd, png.data(), png.size(), shown);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) throw arguments::failure("cannot write " + shown + ": " + std::strerror(errno));
    bytes_ += png.size();
}

std::string PngWriter::summary() const {
    return directory_.path() + "/ (" + counted(written_, "PNG", "PNGs") + ", " + byte_size(bytes_) + ")";
}

void PngWriter::finish() {
    // One sync of the file system puts every frame on the disk; a sync of
    // each file would cost more than the frames themselves.
    const int fd = ::open(directory_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw arguments::failure("cannot write into " + directory_.path() + ": " + std::strerror(errno));
    const int synced = ::syncfs(fd);
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        throw arguments::failure("cannot write into " + directory_.path() + ": " + std::strerror(error));
}

// Each rename replaces any older file of that name. published_ advances after each success, so if
// one fails, the frames already renamed stay and the destructor removes the rest.
void PngWriter::publish() {
    for (; published_ < written_; ++published_) {
        const std::uint64_t number = first_ + published_;
        if (::rename(temporary(number).c_str(), final_name(number).c_str()) != 0) {
            throw arguments::failure("cannot create " + final_name(number) + ": " + std::strerror(errno));
        }
    }
    directory_.keep();
    // finish put the contents on the disk; the renames change the directory and happen after it,
    // so the directory is synced separately.
    output::sync_directory(directory_.path());
}

// ---- Assets ----------------------------------------------------------------

AssetsWriter::AssetsWriter(const std::string& directory, const assets::Tables& advert) : folder_(directory) {
    // Files are opened in the order of asset_file_names, and the writes below pick them by index,
    // so the two orders must be changed together.
    for (const char* name : asset_file_names)
        files_.push_back(std::make_unique<output::OutputFile>(folder_.file(name)));
    const std::vector<png::TemplateFile> made = png::template_of(advert);
    // The template files take the first indices, so template_of must return them in the order the
    // name list begins with.
    for (std::size_t i = 0; i < made.size(); ++i)
        files_[i]->write(made[i].bytes.data(), made[i].bytes.size());
    // The size of the message field depends on the block's version, so scroll_text.raw differs in
    // length between versions.
    const std::size_t message_bytes =
        (advert.version == 1 ? assets::block_v1 : assets::block_v2).message_bytes;
    // The raw tables follow the template: after four template files they go to indices 4, 5 and 6.
    files_[made.size()]->write(advert.picture, assets::picture_bytes);
    files_[made.size() + 1]->write(advert.palette, platform::dac_bytes);
    files_[made.size() + 2]->write(advert.scroll_text, message_bytes);
}

// Completes every file before publish renames the first, so a failed write leaves none of the set
// published.
void AssetsWriter::finish() {
    for (const auto& file : files_) file->finish();
}

void AssetsWriter::publish() {
    folder_.keep();
    for (const auto& file : files_) file->publish();
}

std::string AssetsWriter::summary() const {
    // Added up from the files themselves, so the total covers the template and the raw tables
    // together.
    std::uint64_t bytes = 0;
    for (const auto& file : files_) bytes += file->bytes_written();
    return folder_.path() + "/ (" + counted(std::size(asset_file_names), "file", "files") + ", " +
           byte_size(bytes) + ")";
}

}  // namespace capture
