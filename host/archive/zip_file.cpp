#include "host/archive/zip_file.hpp"

#include <zip.h>

#include <memory>

namespace archive {

namespace {

[[noreturn]] void fail(const std::string& what, zip_error_t* error) {
    const std::string reason = zip_error_strerror(error);
    zip_error_fini(error);
    throw ZipError(what + ": " + reason);
}

}  // namespace

std::vector<std::uint8_t> zip(const std::vector<ZipEntry>& entries, int level, std::uint16_t dos_date,
                              std::uint16_t dos_time) {
    // The archive is written into a buffer of libzip's own, which outlives
    // the archive's closing: the bytes are read back from it.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* const buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) fail("cannot make a zip archive in memory", &error);
    zip_t* const archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        fail("cannot make a zip archive in memory", &error);
    }
    zip_error_fini(&error);
    // The archive owns the buffer now; a reference of our own keeps it.
    zip_source_keep(buffer);
    const std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> held(buffer, zip_source_free);
    auto refuse = [archive](const std::string& what) {
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        throw ZipError(what + ": " + reason);
    };
    for (const ZipEntry& entry : entries) {
        zip_source_t* const source = zip_source_buffer(archive, entry.data, entry.size, 0);
        if (!source) refuse("cannot add " + entry.name);
        // The names are DOS's, plain ASCII: no UTF-8 flag or field.
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_CP437);
        if (index < 0) {
            zip_source_free(source);
            refuse("cannot add " + entry.name);
        }
        const auto at = zip_uint64_t(index);
        if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, zip_uint32_t(level)) != 0 ||
            zip_file_set_dostime(archive, at, dos_time, dos_date, 0) != 0 ||
            zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_DOS, 0) != 0)
            refuse("cannot set up " + entry.name);
    }
    if (zip_close(archive) != 0) refuse("cannot write the zip archive");

    std::vector<std::uint8_t> bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(buffer) != 0)
        throw ZipError("cannot read the zip archive back");
    bytes.resize(stat.size);
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    if (read < 0 || zip_uint64_t(read) != stat.size) throw ZipError("cannot read the zip archive back");
    return bytes;
}

}  // namespace archive
