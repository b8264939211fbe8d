// Parameterised cases that read well: gtest lists each by the name this
// gives it, and prints its parameter (in --gtest_list_tests, in ctest's names
// and in every failure) with the case's PrintTo, which print_case writes:
// its name, then each field by name. Without a PrintTo gtest prints the
// parameter's raw bytes, pointers and all, and two listings differ.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace testing_support {

// Any text as a part of a test's name: its letters and digits, the words
// between them joined by one '_'.
inline std::string identifier(std::string_view text) {
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "none" : name;
}

// For INSTANTIATE_TEST_SUITE_P: each case named by its `name` field.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return identifier(info.param.name);
    }
};
inline constexpr CaseName case_name{};

// A field's value as a case prints it: text as text (never a pointer to
// it), bytes as numbers, everything else as gtest prints it.
template <class Value>
std::string printed(const Value& value) {
    if constexpr (std::is_same_v<Value, const char*> || std::is_same_v<Value, char*>) {
        return value ? testing::PrintToString(std::string(value)) : "null";
    } else if constexpr (std::is_same_v<Value, std::uint8_t>) {
        return testing::PrintToString(int(value));
    } else if constexpr (std::is_same_v<Value, std::vector<std::uint8_t>>) {
        return testing::PrintToString(std::vector<int>(value.begin(), value.end()));
    } else {
        return testing::PrintToString(value);
    }
}

// "NAME: FIELD=VALUE, FIELD=VALUE ..." (without a name, the fields alone),
// for a case's PrintTo; labels and values come in pairs:
//   void PrintTo(const Case& c, std::ostream* out) { print_case(out, c.name, "line", c.line); }
template <class... Fields>
void print_case(std::ostream* out, std::string_view name, const Fields&... fields) {
    static_assert(sizeof...(fields) % 2 == 0, "a label for every value");
    *out << name;
    const char* separator = name.empty() ? "" : ": ";
    const auto field = [&](const char* label, const auto& value) {
        *out << separator << label << '=' << printed(value);
        separator = ", ";
    };
    const auto pairs = [&](const auto& self, const char* label, const auto& value,
                           const auto&... rest) -> void {
        field(label, value);
        if constexpr (sizeof...(rest) > 0) self(self, rest...);
    };
    if constexpr (sizeof...(fields) > 0) pairs(pairs, fields...);
}

}  // namespace testing_support
