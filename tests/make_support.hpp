// Shared by phosphor-make's tests: the tool run in-process on stand-ins for
// the programs it carries.
#pragma once

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assets/advert.hpp"
#include "host/advert/advert_file.hpp"
#include "host/advert/pack_block.hpp"
#include "programs/make/maker.hpp"

namespace make_testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes intro_page() {
    std::ifstream in(PHOSPHOR_SOURCE_DIR "/programs/page/index.html", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Stand-ins for the carried files, laid out like the real ones: a DOS
// program ends in the packed form, the web module holds the plain block in
// its slot among other bytes; the page is the intro's own.
struct Fixture {
    Bytes dos_program, wasm, page = intro_page(), preview = {'o', 'l', 'd'}, icon = {'i', 'c', 'o', 'n'};
    Fixture() {
        const advert::Block builtin = advert::builtin_advert();
        dos_program.assign(300, 0x90);
        const Bytes packed = advert::pack_block(builtin.block());
        dos_program.insert(dos_program.end(), packed.begin(), packed.end());
        wasm.assign(100, 0);
        wasm.insert(wasm.end(), assets::builtin_block, assets::builtin_block + assets::advert_slot_bytes);
        wasm.insert(wasm.end(), 50, 7);
    }
    make::Carried carried() const {
        return {{"PHOSPHOR.COM", dos_program.data(), dos_program.size()},
                {{"index.html", page.data(), page.size()},
                 {"phosphor.wasm", wasm.data(), wasm.size()},
                 {"og-image.png", preview.data(), preview.size()},
                 {"favicon.png", icon.data(), icon.size()},
                 {"icon-192.png", icon.data(), icon.size()}}};
    }
};

struct MakeRun {
    int code;
    std::string out, err;
};

inline MakeRun make_tool(const std::vector<std::string>& arguments) {
    static const Fixture fixture;
    std::ostringstream out, err;
    const int code = make::run(arguments, out, err, fixture.carried());
    return {code, out.str(), err.str()};
}

// `text` with each '@' that stands for the scratch folder `folder` replaced
// by its path; an '@' followed by a space is the font's own character, as
// the list of what a font has names it.
inline std::string in_scratch(const std::string& folder, std::string text) {
    for (std::size_t at = 0; (at = text.find('@', at)) != std::string::npos;) {
        if (text.compare(at, 2, "@ ") == 0) {
            ++at;
            continue;
        }
        text.replace(at, 1, folder);
        at += folder.size();
    }
    return text;
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
inline void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

}  // namespace make_testing
