#include "host/advert/archive.hpp"

#include <cstdio>

#include "assets/scroll_text.hpp"

namespace advert {

namespace {

constexpr int line_bytes = assets::line_positions + 1;
constexpr int page_bytes = assets::page_lines * line_bytes + 1;

bool leap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

}  // namespace

ArchiveDate archive_date(const std::uint8_t* scroll_text) {
    ArchiveDate found;
    constexpr int days_in[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int page = 0; page < assets::message_pages; ++page)
        for (int j = 0; j < assets::page_lines; ++j) {
            const char* bytes = reinterpret_cast<const char*>(scroll_text) + page * page_bytes + j * line_bytes;
            int first = 0, end = assets::line_positions;
            while (first < end && bytes[first] == ' ') ++first;
            while (end > first && bytes[end - 1] == ' ') --end;
            const std::string line(bytes + first, std::size_t(end - first));
            int day = 0, month = 0, year = 0, length = 0;
            if (line.find_first_not_of("0123456789/") != std::string::npos ||
                std::sscanf(line.c_str(), "%2d/%2d/%4d%n", &day, &month, &year, &length) != 3 ||
                std::size_t(length) != line.size() || line.size() < 8)
                continue;
            if (month < 1 || month > 12 || day < 1 ||
                day > days_in[month - 1] + (month == 2 && leap(year) ? 1 : 0))
                continue;
            if (year < 1980) found = {};
            else if (year > 2107) found = {2107, 12, 31};
            else found = {year, month, day};
        }
    return found;
}

std::uint16_t dos_date(const ArchiveDate& date) {
    return std::uint16_t((date.year - 1980) << 9 | date.month << 5 | date.day);
}

std::string archive_name(const std::string& name) { return name + ".ZIP"; }
std::string web_archive_name(const std::string& name) { return name + "-web.zip"; }

}  // namespace advert
