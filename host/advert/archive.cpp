/*
 * Dates and names the archives of an advert. The date comes from the message: each line is parsed
 * strictly as day/month/year, and each valid one replaces the one before, so the last wins.
 */
#include "host/advert/archive.hpp"

#include "host/advert/message_lines.hpp"

namespace advert {

namespace {

bool leap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

}  // namespace

ArchiveDate archive_date(const std::uint8_t* scroll_text) {
    ArchiveDate found;
    constexpr int days_in[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (const std::vector<std::string>& page : message_pages(scroll_text))
        for (const std::string& line : page) {
            // Day and month of one or two digits, the year of four.
            int parts[3] = {0, 0, 0}, part = 0, digits = 0;
            bool date = !line.empty();
            for (std::size_t k = 0; k < line.size() && date; ++k) {
                // A slash counts only after a digit and at most twice, so "/5/1999" and "1//1999"
                // are no dates.
                if (line[k] == '/' && part < 2 && digits > 0) {
                    ++part;
                    digits = 0;
                } else if (line[k] >= '0' && line[k] <= '9' && digits < (part == 2 ? 4 : 2)) {
                    parts[part] = 10 * parts[part] + (line[k] - '0');
                    ++digits;
                } else {
                    date = false;
                }
            }
            if (!date || part != 2 || digits != 4) continue;
            const int day = parts[0], month = parts[1], year = parts[2];
            if (month < 1 || month > 12 || day < 1 ||
                day > days_in[month - 1] + (month == 2 && leap(year) ? 1 : 0))
                continue;
            // Clamping here keeps dos_date's year within its seven bits, 0 to 127.
            if (year < 1980)
                found = {};
            else if (year > 2107)
                found = {2107, 12, 31};
            else
                found = {year, month, day};
        }
    return found;
}

std::uint16_t dos_date(const ArchiveDate& date) {
    // Year, month and day share 16 bits: 15 March 2024 is 44 << 9 | 3 << 5 | 15, or 22528 + 96 +
    // 15 = 22639.
    return std::uint16_t((date.year - 1980) << 9 | date.month << 5 | date.day);
}

std::string archive_name(const std::string& name) { return name + ".ZIP"; }
std::string web_archive_name(const std::string& name) { return name + "-web.zip"; }

}  // namespace advert
