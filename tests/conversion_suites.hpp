// The public conversion suites under TEST_DATA_DIR/parse-number-fxx/: each
// line holds a numeral and the bits of its nearest float, double and more.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

// Calls `each` with every case's file name, numeral and the bits of its
// nearest double, until `each` gives false.
inline void for_each_suite_case(
    const std::function<bool(const char* file, const std::string& text, std::uint64_t bits)>& each) {
    const char* files[] = {"freetype-2-7.txt", "google-wuffs.txt", "lemire-fast-float.txt", "more-test-cases.txt",
                           "tencent-rapidjson.txt"};
    for (const char* name : files) {
        std::ifstream in(std::string(TEST_DATA_DIR "/parse-number-fxx/") + name);
        ASSERT_TRUE(in) << name;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string half, single, dbl, quad, text;
            fields >> half >> single >> dbl >> quad >> text;
            if (!each(name, text, std::stoull(dbl, nullptr, 16))) return;
        }
    }
}
