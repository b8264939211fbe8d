// What an archive of a made advert holds and how (NAME.ZIP for the boards'
// file areas, NAME-web.zip for a site), as phosphor-make and the maker's
// page both write it, so that the two make the same bytes: each file
// deflated at zlib's level 9, by a DOS system (no permissions, no extra
// fields), dated by the advert.
#pragma once

#include <cstdint>
#include <string>

namespace advert {

inline constexpr int archive_level = 9;

// The day the files are dated by, the one thing the two writers must agree
// on that no file holds: the last line of the message that is a date,
// day/month/year (page 4 ends with one), kept to the years a DOS date holds
// (1980-2107); 1 January 1980 without one. The time is midnight.
struct ArchiveDate {
    int year = 1980, month = 1, day = 1;
};
ArchiveDate archive_date(const std::uint8_t* scroll_text);

// The date and time as a zip file's headers hold them (MS-DOS format).
std::uint16_t dos_date(const ArchiveDate& date);
inline constexpr std::uint16_t dos_time = 0;

// The names in NAME.ZIP, 8.3 as DOS spells them: NAME.COM and FILE_ID.DIZ.
std::string archive_name(const std::string& name);  // NAME.ZIP
inline constexpr const char* file_id_name = "FILE_ID.DIZ";
// The site's archive: NAME-web.zip.
std::string web_archive_name(const std::string& name);

}  // namespace advert
