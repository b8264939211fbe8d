// A rule's text for a Diagnostic, each %d of its format replaced by the
// next value, cut to fit. Written out here rather than by printf, whose
// formatting of every other kind of value the maker's web module would
// carry for nothing.
#pragma once

#include <cstddef>

#include "assets/rules.hpp"

namespace advert {

// The work of fail(), once for every list of values.
inline bool fail_with(assets::Diagnostic& diagnostic, const char* format, const long long* values) {
    diagnostic = assets::Diagnostic{};
    std::size_t at = 0;
    const auto put = [&](char c) {
        if (at + 1 < sizeof diagnostic.rule) diagnostic.rule[at++] = c;
    };
    for (const char* p = format; *p; ++p) {
        if (p[0] != '%' || p[1] != 'd') {
            put(*p);
            continue;
        }
        long long value = *values++;
        if (value < 0) put('-'), value = -value;
        char digits[20];
        int count = 0;
        do digits[count++] = char('0' + value % 10);
        while ((value /= 10) != 0);
        while (count > 0) put(digits[--count]);
        ++p;
    }
    return false;
}

template <typename... Values>
bool fail(assets::Diagnostic& diagnostic, const char* format, Values... values) {
    const long long numbers[] = {static_cast<long long>(values)..., 0};
    return fail_with(diagnostic, format, numbers);
}

// Adds `text` to the end of the rule, cut to fit: for words that are not
// numbers, after fail() has written the rest.
inline bool append(assets::Diagnostic& diagnostic, const char* text) {
    std::size_t at = 0;
    while (at < sizeof diagnostic.rule && diagnostic.rule[at] != '\0') ++at;
    for (; *text && at + 1 < sizeof diagnostic.rule; ++text) diagnostic.rule[at++] = *text;
    if (at < sizeof diagnostic.rule) diagnostic.rule[at] = '\0';
    return false;
}

}  // namespace advert
