// Each program's options are one table (arguments::Option): its parser goes
// by it and its --help is written from it. Its man page is written by hand,
// so this holds the page's OPTIONS, and the usage line, to the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "host/arguments/arguments.hpp"
#include "programs/capture/options.hpp"
#include "programs/make/options.hpp"
#include "programs/player/options.hpp"
#include "support/case_names.hpp"

namespace {

struct Program {
    const char* name;
    const char* man_page;  // in packaging/man
    std::span<const arguments::Option> (*options)();
    const char* usage_line;
};

void PrintTo(const Program& program, std::ostream* out) {
    testing_support::print_case(out, program.name, "man_page", program.man_page);
}

// An option as both sides name it: its names, then what it takes, in
// lowercase ("-q, --quiet", "--png dir").
std::string entry_of(const arguments::Option& option) {
    std::string entry = option.short_name ? std::string(option.short_name) + ", " + option.name : option.name;
    if (*option.value) entry += std::string(" ") + option.value;
    std::transform(entry.begin(), entry.end(), entry.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return entry;
}

// The words of a roff request line after its name, quotes taken off, "\-"
// as '-'; the font requests (.B, .BI, .BR) run their words together.
std::string roff_words(const std::string& line) {
    const std::string request = line.substr(0, line.find(' '));
    std::string words;
    bool quoted = false;
    for (std::size_t k = request.size(); k < line.size(); ++k) {
        const char c = line[k];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && k + 1 < line.size() && line[k + 1] == '-') {
            words += '-';
            ++k;
        } else if (c != ' ' || quoted) {
            words += c;
        } else if (request == ".B" && !words.empty()) {
            words += ' ';
        }
    }
    std::transform(words.begin(), words.end(), words.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return words;
}

// The tag of every entry of the page's OPTIONS: the line after each .TP.
std::set<std::string> man_page_options(const std::string& path) {
    std::ifstream in(path);
    std::set<std::string> entries;
    bool in_options = false, tag_next = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0) in_options = line == ".SH OPTIONS";
        if (!in_options) continue;
        if (tag_next) entries.insert(roff_words(line));
        tag_next = line == ".TP";
    }
    return entries;
}

class OptionTable : public testing::TestWithParam<Program> {};

TEST_P(OptionTable, IsWhatTheManPageListsUnderOptions) {
    std::set<std::string> table;
    for (const arguments::Option& option : GetParam().options()) table.insert(entry_of(option));
    const std::string page = std::string(PHOSPHOR_SOURCE_DIR) + "/packaging/man/" + GetParam().man_page;
    const std::set<std::string> listed = man_page_options(page);
    ASSERT_FALSE(listed.empty()) << page << " has no OPTIONS";
    for (const std::string& entry : table)
        EXPECT_TRUE(listed.count(entry)) << "the table's " << entry << " is not in " << page;
    for (const std::string& entry : listed)
        EXPECT_TRUE(table.count(entry)) << page << " lists " << entry << ", which is not in the table";
}

TEST_P(OptionTable, HasEveryOptionInTheUsageLine) {
    const std::string usage = GetParam().usage_line;
    for (const arguments::Option& option : GetParam().options())
        EXPECT_NE(usage.find(option.name), std::string::npos) << option.name << " in " << usage;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, OptionTable,
    testing::Values(Program{"phosphor", "phosphor.6.in", player::options, player::player_usage_line},
                    Program{"phosphor-capture", "phosphor-capture.1.in", capture::options,
                            capture::usage_line},
                    Program{"phosphor-make", "phosphor-make.1.in", make::options, make::usage_line}),
    testing_support::case_name);

}  // namespace
