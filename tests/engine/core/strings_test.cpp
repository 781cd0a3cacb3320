/*
 * Pins Trim, which strips spaces, tabs, line ends, form feeds and vertical tabs from both ends,
 * and Split, which keeps empty parts: n separators give n+1 parts, so empty text gives one.
 */
#include "engine/core/Strings.h"

#include <gtest/gtest.h>

namespace {

TEST(Strings, TrimAndSplitKeepWhatParsersRelyOn) {
    EXPECT_EQ(engine::Trim("  a b \t\r\n"), "a b");
    EXPECT_EQ(engine::Trim(" \f\v "), "");
    EXPECT_EQ(engine::Trim(""), "");
    struct Case {
        const char* text;
        char sep;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a,b", ',', {"a", "b"}}, {"a,,b", ',', {"a", "", "b"}},           {",a,", ',', {"", "a", ""}},
        {"", ';', {""}},          {"no separator", ';', {"no separator"}},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::Split(c.text, c.sep), c.parts) << c.text;
}

}  // namespace
