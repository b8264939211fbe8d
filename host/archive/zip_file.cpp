#include "host/archive/zip_file.hpp"

#include <dlfcn.h>
#include <zip.h>

#include <memory>
#include <string>

namespace archive {

namespace {

// libzip, with the compression and crypto libraries it pulls in, is loaded
// only by the first archive: linked in, its loading and symbol binding cost
// every start of the program about 2 ms, an eighth of a whole run of
// phosphor-make without --zip.
struct Libzip {
// The list stays as written: the layout would stair-step it.
// clang-format off
#define PHOSPHOR_LIBZIP_FUNCTIONS(X)                                                                        \
    X(zip_close) X(zip_discard) X(zip_error_fini) X(zip_error_init) X(zip_error_strerror) X(zip_file_add)   \
    X(zip_file_set_dostime) X(zip_file_set_external_attributes) X(zip_open_from_source)                    \
    X(zip_set_file_compression) X(zip_source_buffer) X(zip_source_buffer_create) X(zip_source_close)        \
    X(zip_source_free) X(zip_source_keep) X(zip_source_open) X(zip_source_read) X(zip_source_stat)          \
    X(zip_stat_init) X(zip_strerror)
// clang-format on
#define PHOSPHOR_LIBZIP_POINTER(name) decltype(&::name) name = nullptr;
    PHOSPHOR_LIBZIP_FUNCTIONS(PHOSPHOR_LIBZIP_POINTER)
#undef PHOSPHOR_LIBZIP_POINTER
    std::string fault;
};

Libzip load_libzip() {
    Libzip lib;
    void* const handle = ::dlopen(PHOSPHOR_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* const reason = ::dlerror();
        lib.fault =
            std::string("cannot load " PHOSPHOR_LIBZIP_SONAME) + (reason ? std::string(": ") + reason : "");
        return lib;
    }
#define PHOSPHOR_LIBZIP_BIND(name)                                          \
    lib.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
    if (!lib.name && lib.fault.empty()) lib.fault = PHOSPHOR_LIBZIP_SONAME " has no " #name;
    PHOSPHOR_LIBZIP_FUNCTIONS(PHOSPHOR_LIBZIP_BIND)
#undef PHOSPHOR_LIBZIP_BIND
    return lib;
}

// Loaded once and kept for the process's life.
const Libzip& libzip() {
    static const Libzip lib = load_libzip();
    if (!lib.fault.empty()) throw ZipError(lib.fault);
    return lib;
}

[[noreturn]] void fail(const Libzip& z, const std::string& what, zip_error_t* error) {
    const std::string reason = z.zip_error_strerror(error);
    z.zip_error_fini(error);
    throw ZipError(what + ": " + reason);
}

}  // namespace

std::vector<std::uint8_t> zip(const std::vector<ZipEntry>& entries, int level, std::uint16_t dos_date,
                              std::uint16_t dos_time) {
    // The archive is written into a buffer of libzip's own, which outlives
    // the archive's closing: the bytes are read back from it.
    const Libzip& z = libzip();
    zip_error_t error;
    z.zip_error_init(&error);
    zip_source_t* const buffer = z.zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) fail(z, "cannot make a zip archive in memory", &error);
    zip_t* const archive = z.zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        z.zip_source_free(buffer);
        fail(z, "cannot make a zip archive in memory", &error);
    }
    z.zip_error_fini(&error);
    // The archive owns the buffer now; a reference of our own keeps it.
    z.zip_source_keep(buffer);
    const std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> held(buffer, z.zip_source_free);
    auto refuse = [&z, archive](const std::string& what) {
        const std::string reason = z.zip_strerror(archive);
        z.zip_discard(archive);
        throw ZipError(what + ": " + reason);
    };
    for (const ZipEntry& entry : entries) {
        zip_source_t* const source = z.zip_source_buffer(archive, entry.data, entry.size, 0);
        if (!source) refuse("cannot add " + entry.name);
        // The names are DOS's, plain ASCII: no UTF-8 flag or field.
        const zip_int64_t index = z.zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_CP437);
        if (index < 0) {
            z.zip_source_free(source);
            refuse("cannot add " + entry.name);
        }
        const auto at = zip_uint64_t(index);
        if (z.zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, zip_uint32_t(level)) != 0 ||
            z.zip_file_set_dostime(archive, at, dos_time, dos_date, 0) != 0 ||
            z.zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_DOS, 0) != 0)
            refuse("cannot set up " + entry.name);
    }
    if (z.zip_close(archive) != 0) refuse("cannot write the zip archive");

    std::vector<std::uint8_t> bytes;
    zip_stat_t stat;
    z.zip_stat_init(&stat);
    if (z.zip_source_stat(buffer, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        z.zip_source_open(buffer) != 0)
        throw ZipError("cannot read the zip archive back");
    bytes.resize(stat.size);
    const zip_int64_t read = z.zip_source_read(buffer, bytes.data(), bytes.size());
    z.zip_source_close(buffer);
    if (read < 0 || zip_uint64_t(read) != stat.size) throw ZipError("cannot read the zip archive back");
    return bytes;
}

}  // namespace archive
