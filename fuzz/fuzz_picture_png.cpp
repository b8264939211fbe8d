// A picture as a PNG file from anyone's paint program, fed to libpng as raw
// bytes: read_picture_png either accepts it with a picture and palette that
// keep a made advert's rules and that the template's picture.png gives back
// exactly, or refuses it with faults of one line each.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "assets/advert.hpp"
#include "assets/rules.hpp"
#include "assets/tint.hpp"
#include "contract.hpp"
#include "host/png/picture_png.hpp"
#include "host/png/template.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    png::PictureTables tables;
    assets::Diagnostic kept[8];
    assets::Faults faults(kept, 8);
    if (!png::read_picture_png(data, size, tables, faults)) {
        fuzz::expect(faults.count() > 0, "a refused file has a fault");
        for (int i = 0; i < faults.kept(); ++i) {
            fuzz::expect_refusal(kept[i]);
            fuzz::expect(kept[i].line == 0 && kept[i].page == 0, "a PNG file has no lines to blame");
        }
        return 0;
    }
    assets::Faults check(nullptr, 0);
    assets::custom_palette_faults(tables.palette.data(), check);
    assets::custom_picture_faults(tables.picture.data(), check);
    fuzz::expect(check.count() == 0, "an accepted picture and palette keep their rules");

    std::vector<std::uint8_t> again;
    try {
        const assets::Tables advert{2, tables.picture.data(), tables.palette.data(), assets::red_window.bytes,
                                    assets::tables_of_block(assets::builtin_block).scroll_text};
        again = png::template_picture_png(advert);
    } catch (const std::exception&) {
        fuzz::broken("an accepted picture can be written as a PNG file");
    }
    png::PictureTables reread;
    fuzz::expect(png::read_picture_png(again.data(), again.size(), reread, check),
                 "an accepted picture written back is accepted");
    fuzz::expect(reread.picture == tables.picture && reread.palette == tables.palette,
                 "an accepted picture written back reads the same");
    return 0;
}
