/*
 * Checks the JSON tape parser against expected results and against nlohmann's JSON library as a
 * reference. A text is parsed into a tape whose entries are reached by index, with entry 0 as the
 * outermost value; text, numbers, members and the compact flag are then read from that index. The
 * tests reuse one tape for many texts, so each parse must fully replace the result of the one
 * before, a failed one included.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/JsonTape.h"

namespace {

using engine::JsonTape;
using Status = JsonTape::Status;
using Kind = JsonTape::Kind;

// Gives depth opening brackets and as many closing ones, so Nested(2) is "[[]]".
std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// The false argument turns exceptions off: the library returns a discarded value for malformed
// text, which is what is tested here.
bool DocumentAccepts(const std::string& text) {
    return !nlohmann::ordered_json::parse(text, nullptr, false).is_discarded();
}

// Each text against the tape and against the JSON document library: the tape never accepts what
// the library refuses; where it is stricter the table says so.
TEST(JsonTape, AcceptsWhatTheDocumentReaderAcceptsAndNoMore) {
    // The last column is the library's verdict, kept apart from the tape's status. The two part
    // where the tape sets a limit of its own, as with nesting one level past kMaxDepth: the
    // library accepts it and the tape answers TooDeep.
    struct Case {
        std::string text;
        Status status;
        bool documentAccepts;
    };
    const Case cases[] = {
        // malformed
        {"", Status::Invalid, false},
        {"  ", Status::Invalid, false},
        {"{", Status::Invalid, false},
        {"}", Status::Invalid, false},
        {"[1,]", Status::Invalid, false},
        {R"({"a":1,})", Status::Invalid, false},
        {R"({"a" 1})", Status::Invalid, false},
        {"{a:1}", Status::Invalid, false},
        {"{\"a\":1}}", Status::Invalid, false},
        {"'x'", Status::Invalid, false},
        {"tru", Status::Invalid, false},
        {"nulls", Status::Invalid, false},
        {"[1 2]", Status::Invalid, false},
        {"1 2", Status::Invalid, false},
        {"/*c*/1", Status::Invalid, false},
        {"01", Status::Invalid, false},
        {"1.", Status::Invalid, false},
        {".5", Status::Invalid, false},
        {"-", Status::Invalid, false},
        {"+1", Status::Invalid, false},
        {"1e", Status::Invalid, false},
        {"1e+", Status::Invalid, false},
        {"\"abc", Status::Invalid, false},
        {"\"tab\there\"", Status::Invalid, false},
        {R"("\x")", Status::Invalid, false},
        {R"("\u12")", Status::Invalid, false},
        {R"("\u12g4")", Status::Invalid, false},
        {R"("\ud800")", Status::Invalid, false},
        {R"("\udc00")", Status::Invalid, false},
        {R"("\ud800\u0041")", Status::Invalid, false},
        {"\"\xC0\xAF\"", Status::Invalid, false},          // overlong
        {"\"\xED\xA0\x80\"", Status::Invalid, false},      // an encoded surrogate
        {"\"\xF4\x90\x80\x80\"", Status::Invalid, false},  // beyond U+10FFFF
        {"\"\x80\"", Status::Invalid, false},
        {"\"\xE2\x82\"", Status::Invalid, false},
        {"\xEF\xBB\xBF{}", Status::Invalid, true},  // a byte-order mark: the tape is stricter
        // well formed
        {" {\"a\" : [1, -2, 3.5e-2, true, false, null, \"x\"]}\n", Status::Ok, true},
        {R"("a\"b\\c\/d\b\f\n\r\t")", Status::Ok, true},
        {R"("\u00e9\uD83D\uDE00\u0000")", Status::Ok, true},
        {"\"名\xF0\x9F\x98\x80\x7F\"", Status::Ok, true},
        {"[[],{},[{}]]", Status::Ok, true},
        // nesting
        {Nested(JsonTape::kMaxDepth), Status::Ok, true},
        {Nested(JsonTape::kMaxDepth + 1), Status::TooDeep, true},
        // large numbers
        {"18446744073709551615", Status::Ok, true},
        {"18446744073709551616", Status::Ok, true},
        {"-9223372036854775809", Status::Ok, true},
        {"1e308", Status::Ok, true},
        {"1e400", Status::NumberOutOfRange, false},
        {"-1e400", Status::NumberOutOfRange, false},
        {"1e-400", Status::NumberOutOfRange, true},  // underflow: the tape is stricter
    };
    // Made outside the loop on purpose, so that a valid text is also parsed right after a refused
    // one.
    JsonTape tape;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tape.Parse(c.text), c.status);
        EXPECT_EQ(DocumentAccepts(c.text), c.documentAccepts);
    }
}

TEST(JsonTape, ValuesTextsAndNumbers) {
    JsonTape tape;
    std::string out;
    struct Text {
        std::string json, text;
    };
    // The expected text with a zero byte inside is built with an explicit length of 3, because a
    // plain C string would end after the "x".
    for (const Text& c :
         {Text{R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
          Text{R"("\u00e9\uD83D\uDE00")", "é\xF0\x9F\x98\x80"}, Text{R"("x\u0000y")", std::string("x\0y", 3)},
          Text{"\"名\"", "名"}, Text{R"("")", ""}}) {
        SCOPED_TRACE(c.json);
        ASSERT_EQ(tape.Parse(c.json), Status::Ok);
        ASSERT_EQ(tape.at(0).kind, Kind::String);
        tape.Text(0, out);
        EXPECT_EQ(out, c.text);
        EXPECT_EQ(out, nlohmann::json::parse(c.json).get<std::string>());
    }
    struct Number {
        const char* json;
        bool integer;
        int64_t i;
        uint64_t u;
    };
    // For integers, i is compared when the text starts with a minus sign and u when it does not;
    // the unused one is left at 0. The last row is one above the largest 64-bit unsigned value, so
    // it no longer counts as an integer and is read as a double.
    for (const Number& c : {Number{"0", true, 0, 0}, Number{"-0", true, 0, 0},
                            Number{"-9223372036854775808", true, INT64_MIN, 0},
                            Number{"18446744073709551615", true, 0, UINT64_MAX}, Number{"1.0", false, 0, 0},
                            Number{"1e2", false, 0, 0}, Number{"18446744073709551616", false, 0, 0}}) {
        SCOPED_TRACE(c.json);
        ASSERT_EQ(tape.Parse(c.json), Status::Ok);
        EXPECT_EQ(tape.at(0).integer, c.integer);
        // Starting from 7, a value in no row, keeps a call that reports success without storing a
        // result from passing.
        int64_t i = 7;
        uint64_t u = 7;
        if (c.integer && c.json[0] == '-') {
            EXPECT_TRUE(tape.Int64(0, i) && i == c.i);
        }
        if (c.integer && c.json[0] != '-') {
            EXPECT_TRUE(tape.UInt64(0, u) && u == c.u);
        }
        double d = 0;
        EXPECT_TRUE(tape.Double(0, d));
        // The tape must give exactly the double the library gives, without a tolerance, and does
        // so for integers too.
        EXPECT_EQ(d, nlohmann::json::parse(c.json).get<double>());
    }
}

TEST(JsonTape, MembersAreFoundAsAMapKeepsThem) {
    JsonTape tape;
    ASSERT_EQ(tape.Parse(R"({"a":1,"b":{"a":9},"a":3,"\u0063":[4]})"), Status::Ok);
    EXPECT_EQ(tape.Raw(tape.Find(0, "a")), "3");  // the last of equal keys
    EXPECT_EQ(tape.Raw(tape.Find(0, "b")), R"({"a":9})");
    EXPECT_EQ(tape.Raw(tape.Find(0, "c")), "[4]");  // an escaped key
    EXPECT_EQ(tape.Find(0, "d"), JsonTape::npos);
    EXPECT_EQ(tape.Find(tape.Find(0, "c"), "a"), JsonTape::npos);  // not an object
    EXPECT_TRUE(tape.HasEqualKeys(0));
    std::string keys;
    for (uint32_t k = tape.FirstKey(0); k != JsonTape::npos; k = tape.NextKey(0, k)) keys += tape.Raw(k);
    EXPECT_EQ(keys, "aba\\u0063");
    // The second key is an escaped "a", so equality has to be judged on the decoded keys and not
    // on their raw text.
    ASSERT_EQ(tape.Parse(R"({"a":1,"\u0061":2})"), Status::Ok);
    EXPECT_TRUE(tape.HasEqualKeys(0));
    ASSERT_EQ(tape.Parse(R"({"a":{},"b":[]})"), Status::Ok);
    EXPECT_FALSE(tape.HasEqualKeys(0));
    // An empty object ends the walk at once, as its first key is already npos.
    EXPECT_EQ(tape.FirstKey(tape.Find(0, "a")), JsonTape::npos);
}

// Compact values are exactly what the document library writes back.
TEST(JsonTape, CompactValuesAreTheirOwnWrittenForm) {
    // Rows marked false have spaces, repeated keys, fractions, exponents, a negative zero, or
    // escapes the writer would not use. For example, [1e2] is a valid text that the library writes
    // back in another form.
    struct Case {
        const char* json;
        bool compact;
    };
    const Case cases[] = {
        {R"({"a":1,"b":[true,null,"x",-5,{}],"c":{"d":[]}})", true},
        {R"(["a\"b\\c\n\t"])", true},
        {"\"名\"", true},
        {"18446744073709551615", true},
        {"{}", true},
        {"[]", true},
        {R"({"a": 1})", false},
        {R"({ "a":1})", false},
        {"[1 ,2]", false},
        {"{ }", false},
        {"[ ]", false},
        {R"({"a":1,"a":2})", false},
        {R"({"a":1.5})", false},
        {"[-0]", false},
        {"[1e2]", false},
        {"[18446744073709551616]", false},
        {R"(["\/"])", false},
        {R"(["\u0041"])", false},
    };
    JsonTape tape;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ASSERT_EQ(tape.Parse(c.json), Status::Ok);
        EXPECT_EQ(tape.IsCompact(0), c.compact);
        // The ordered variant keeps members in the order they were read, which the comparison with
        // the source text depends on.
        const std::string written = nlohmann::ordered_json::parse(c.json).dump();
        // Tested in one direction only: a text with 1.5 counts as not compact although the library
        // writes it back unchanged. A false answer therefore does not mean the text would differ,
        // while a true one promises that it is the same.
        if (c.compact) {
            EXPECT_EQ(written, c.json);
        }
    }
}

}  // namespace
