// What every fuzz target checks besides survival: a refusal is one line of
// words, and a broken promise stops the run with the input libFuzzer saves.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/layout.hpp"
#include "assets/rules.hpp"
#include "host/arguments/fault.hpp"

namespace fuzz {

[[noreturn]] inline void broken(const char* promise) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

inline void expect(bool holds, const char* promise) {
    if (!holds) broken(promise);
}

// A message for a person: not empty, one line, no control bytes that a
// terminal would act on.
inline void expect_one_line(const char* text, std::size_t length, const char* what) {
    if (length == 0) broken(what);
    for (std::size_t k = 0; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if (c < 0x20 || c == 0x7F) broken(what);
    }
}

// A refusal from one of the rules: the rule is a sentence, and exactly one
// kind of place is set.
inline void expect_refusal(const assets::Diagnostic& diagnostic) {
    const std::size_t rule_length = strnlen(diagnostic.rule, sizeof diagnostic.rule);
    expect(rule_length < sizeof diagnostic.rule, "the rule is terminated");
    expect_one_line(diagnostic.rule, rule_length, "the rule is one non-empty line");
    const int places =
        (diagnostic.line > 0 || diagnostic.page > 0) + (diagnostic.x >= 0) + (diagnostic.palette_entry >= 0);
    expect(places <= 1, "at most one kind of place");
    expect(diagnostic.page >= 0 && diagnostic.page <= assets::most_pages, "a page of a message");
    expect(diagnostic.x < 0 || (diagnostic.y >= 0 && diagnostic.x < assets::picture_width &&
                                diagnostic.y < assets::picture_height),
           "a pixel inside the picture");
    expect(diagnostic.palette_entry < platform::dac_entries, "a palette entry of the DAC");
    char text[256];
    const std::size_t length = assets::format_diagnostic("input", diagnostic, text, sizeof text);
    expect(length < sizeof text && std::strlen(text) == length, "the formatted line fits and is terminated");
    expect_one_line(text, length, "the formatted diagnostic is one line");
}

// A refused command line: a fault of the command line (exit code 2, the
// usage after it) whose line is one line of words.
inline void expect_usage_fault(const arguments::Fault& fault) {
    expect(fault.kind() == arguments::Fault::Kind::usage && fault.exit_code() == arguments::exit_usage,
           "a refused command line is a fault of the command line");
    const std::string line = fault.what();
    expect_one_line(line.data(), line.size(), "a fault of the command line is one non-empty line");
}

// A program's command line read from fuzzer bytes by `parse`: it either
// gives options that keep `within_limits` and that `written_back` as a
// command line and read again give the `same` options, or it throws one
// fault of the command line. Nothing else escapes.
template <class Parse, class WithinLimits, class WrittenBack, class Same>
void expect_options_round_trip(const std::vector<std::string>& arguments, Parse parse,
                               WithinLimits within_limits, WrittenBack written_back, Same same) {
    decltype(parse(arguments)) options;
    try {
        options = parse(arguments);
    } catch (const arguments::Fault& fault) {
        expect_usage_fault(fault);
        return;
    } catch (...) {
        broken("only a fault of the command line leaves the option parser");
    }
    within_limits(options);
    decltype(parse(arguments)) again;
    try {
        again = parse(written_back(options));
    } catch (...) {
        broken("options written back as a command line are accepted");
    }
    expect(same(options, again), "options written back as a command line read the same");
}

// An argument vector from fuzzer bytes: the arguments are the runs between
// NUL bytes, so every byte string a shell could pass is reachable.
inline std::vector<std::string> arguments_of(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments;
    if (size == 0) return arguments;
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    for (std::size_t k = 0; k <= size; ++k) {
        if (k == size || text[k] == '\0') {
            arguments.emplace_back(text + start, k - start);
            start = k + 1;
        }
    }
    return arguments;
}

}  // namespace fuzz
