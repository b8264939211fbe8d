// Parameterised cases that read well: gtest lists each by the name this
// gives it, and prints its parameter (in --gtest_list_tests and in every
// failure) with the case's PrintTo, which print_case writes: its name, then
// each field by name. Without a PrintTo gtest prints the parameter's raw
// bytes, pointers and all.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace testing_support {

// `text` as gtest takes a name: letters and digits as they are, every other
// byte '_'.
inline std::string identifier(std::string_view text) {
    std::string name;
    for (const char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name.empty() ? "_" : name;
}

// For INSTANTIATE_TEST_SUITE_P: each case named by its `name` field.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return identifier(info.param.name);
    }
};
inline constexpr CaseName case_name{};

// "NAME: FIELD=VALUE, FIELD=VALUE ...", each value as gtest prints it, for
// a case's PrintTo:
//   void PrintTo(const Case& c, std::ostream* out) { print_case(out, c.name, "line", c.line); }
template <class... Fields>
void print_case(std::ostream* out, std::string_view name, const Fields&... fields) {
    *out << name;
    const char* separator = ": ";
    const auto field = [&](const char* label, const auto& value) {
        *out << separator << label << '=' << testing::PrintToString(value);
        separator = ", ";
    };
    // Labels and values come in pairs.
    const auto pairs = [&](const auto& self, const char* label, const auto& value, const auto&... rest) -> void {
        field(label, value);
        if constexpr (sizeof...(rest) > 0) self(self, rest...);
    };
    if constexpr (sizeof...(fields) > 0) pairs(pairs, fields...);
}

}  // namespace testing_support
