/*
 * Parses JSON in one pass, without recursion, into nodes stored in document order, then answers
 * queries by walking those nodes. Scanning checks strings and numbers but keeps only their
 * positions, so the readers decode from the original text on demand and rely on the checks already
 * made. Node indexes are used without bounds checks and are meaningful only after a successful
 * parse. Comparing escaped keys writes to scratch strings shared by the const methods, so
 * concurrent lookups on one tape need outside locking.
 */
#include "engine/core/JsonTape.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/core/Strings.h"

namespace engine {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Four hex digits at s[p..p+4).
bool Hex4(std::string_view s, size_t p, unsigned& out) {
    // The bounds test comes first because callers pass positions that may lie past the end of the
    // text. The digits "00e9" give 14 * 16 + 9 = 233.
    if (p + 4 > s.size()) return false;
    out = 0;
    for (size_t i = 0; i < 4; ++i) {
        const int h = HexValue(s[p + i]);
        if (h < 0) return false;
        out = out * 16 + static_cast<unsigned>(h);
    }
    return true;
}

}  // namespace

JsonTape::Status JsonTape::Fail(Status s, size_t at) {
    status_ = s;
    errorAt_ = at;
    return s;
}

// Returns an index because a later push may move the nodes. The initial `next` of i + 1 is final
// for scalars and empty containers; Parse rewrites it when a container with members closes. The
// narrowing casts hold because Parse refuses longer texts first.
uint32_t JsonTape::Push(Kind kind, size_t begin, size_t end) {
    Node n;
    n.kind = kind;
    n.begin = static_cast<uint32_t>(begin);
    n.end = static_cast<uint32_t>(end);
    nodes_.push_back(n);
    const auto i = static_cast<uint32_t>(nodes_.size() - 1);
    nodes_[i].next = i + 1;
    return i;
}

// From the opening quote at p to past the closing one.
bool JsonTape::ScanString(size_t& p, bool& escaped) {
    // On failure p stays where scanning stopped. Every escape is validated here, which is what
    // lets AppendText decode without checking again.
    const std::string_view s = text_;
    escaped = false;
    ++p;
    while (p < s.size()) {
        const auto c = static_cast<unsigned char>(s[p]);
        if (c == '"') {
            ++p;
            return true;
        }
        // JSON requires control characters inside strings to be escaped.
        if (c < 0x20) return false;
        if (c == '\\') {
            escaped = true;
            if (++p >= s.size()) return false;
            const char e = s[p];
            if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' ||
                e == 't') {
                ++p;
                continue;
            }
            if (e != 'u') return false;
            unsigned cp = 0;
            if (!Hex4(s, p + 1, cp)) return false;
            // Here p is on the 'u', so five steps pass it and its four digits.
            p += 5;
            // A low surrogate is legal only as the second half of a pair, and the branch below
            // consumes it there.
            if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                unsigned low = 0;
                if (p + 1 >= s.size() || s[p] != '\\' || s[p + 1] != 'u' || !Hex4(s, p + 2, low) ||
                    low < 0xDC00 || low > 0xDFFF)
                    return false;
                p += 6;
            }
            continue;
        }
        if (c < 0x80) {
            ++p;
            continue;
        }
        const size_t n = Utf8SequenceLength(s, p);
        if (n == 0) return false;
        p += n;
    }
    return false;
}

// Expects p on a minus sign or a digit.
JsonTape::Status JsonTape::ScanNumber(size_t& p, bool& integer) {
    const std::string_view s = text_;
    const size_t begin = p;
    if (s[p] == '-') ++p;
    if (p >= s.size() || !IsDigit(s[p])) return Fail(Status::Invalid, p);
    // A leading zero ends the integer part. For "012" the scan stops at the '1', and Parse then
    // rejects it because no separator or closing bracket follows the value.
    if (s[p] == '0')
        ++p;
    else
        while (p < s.size() && IsDigit(s[p])) ++p;
    integer = true;
    if (p < s.size() && s[p] == '.') {
        integer = false;
        ++p;
        if (p >= s.size() || !IsDigit(s[p])) return Fail(Status::Invalid, p);
        while (p < s.size() && IsDigit(s[p])) ++p;
    }
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        integer = false;
        ++p;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
        if (p >= s.size() || !IsDigit(s[p])) return Fail(Status::Invalid, p);
        while (p < s.size() && IsDigit(s[p])) ++p;
    }
    const char* first = s.data() + begin;
    const char* last = s.data() + p;
    if (integer) {
        // Integers beyond 64 bits are read as doubles.
        std::from_chars_result r{};
        // Negative text is tried as signed and the rest as unsigned, so integer nodes range from
        // -9223372036854775808 to 18446744073709551615. One more than that upper limit falls
        // through to the double test.
        if (*first == '-') {
            int64_t v = 0;
            r = std::from_chars(first, last, v);
        } else {
            uint64_t v = 0;
            r = std::from_chars(first, last, v);
        }
        if (r.ec == std::errc() && r.ptr == last) return Status::Ok;
        integer = false;
    }
    // The value is discarded; the conversion only proves that the number is representable, so
    // 1e999 is refused here.
    double d = 0;
    const auto r = std::from_chars(first, last, d);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(d))
        return Fail(Status::NumberOutOfRange, begin);
    return Status::Ok;
}

JsonTape::Status JsonTape::Parse(std::string_view text) {
    text_ = text;
    // Clearing keeps the vector's capacity, which is what makes repeated parses free of
    // allocation.
    nodes_.clear();
    status_ = Status::Invalid;
    errorAt_ = 0;
    // Offsets and indexes are stored in 32 bits, and npos must stay free to mean "none".
    if (text.size() >= npos) return Fail(Status::Invalid, 0);
    const std::string_view s = text;
    // Holds the node indexes of the containers still open, innermost last.
    uint32_t stack[kMaxDepth];
    int depth = 0;
    size_t p = 0;
    auto skip = [&] {
        while (p < s.size() && IsSpace(s[p])) ++p;
    };
    // A key and its colon at p; false when there is none.
    auto key = [&]() -> bool {
        // On success p stands at the start of the value. On failure p has moved to where the
        // problem was met, and the callers report that as the error offset.
        if (p >= s.size() || s[p] != '"') return false;
        const size_t b = p;
        bool esc = false;
        if (!ScanString(p, esc)) return false;
        nodes_[Push(Kind::String, b + 1, p - 1)].escaped = esc;
        skip();
        if (p >= s.size() || s[p] != ':') return false;
        ++p;
        skip();
        return true;
    };
    skip();
    for (;;) {
        // A value at p.
        if (p >= s.size()) return Fail(Status::Invalid, p);
        const char c = s[p];
        bool done = true;  // the value is complete (not an opened container)
        if (c == '{' || c == '[') {
            // Tested before pushing, so 64 nested containers fit and the 65th opening bracket
            // fails.
            if (depth == kMaxDepth) return Fail(Status::TooDeep, p);
            const bool object = c == '{';
            stack[depth++] = Push(object ? Kind::Object : Kind::Array, p, p);
            ++p;
            skip();
            // An empty container is closed here because the code after a value would otherwise
            // demand a member first. It then counts as a complete value.
            if (p < s.size() && s[p] == (object ? '}' : ']')) {
                Node& n = nodes_[stack[--depth]];
                n.end = static_cast<uint32_t>(++p);
            } else {
                if (object && !key()) return Fail(Status::Invalid, p);
                done = false;
            }
        } else if (c == '"') {
            const size_t b = p;
            bool esc = false;
            if (!ScanString(p, esc)) return Fail(Status::Invalid, b);
            nodes_[Push(Kind::String, b + 1, p - 1)].escaped = esc;
        } else if (c == '-' || IsDigit(c)) {
            const size_t b = p;
            bool integer = false;
            // ScanNumber has already recorded the status and offset, so they must not be
            // overwritten here.
            if (ScanNumber(p, integer) != Status::Ok) return status_;
            nodes_[Push(Kind::Number, b, p)].integer = integer;
        } else {
            static constexpr std::string_view kTrue = "true", kFalse = "false", kNull = "null";
            // Only the prefix is matched: "truex" passes as true, and the 'x' is then refused as a
            // separator.
            const std::string_view rest = s.substr(p);
            if (rest.starts_with(kTrue)) {
                nodes_[Push(Kind::Boolean, p, p + 4)].truth = true;
                p += 4;
            } else if (rest.starts_with(kFalse)) {
                Push(Kind::Boolean, p, p + 5);
                p += 5;
            } else if (rest.starts_with(kNull)) {
                Push(Kind::Null, p, p + 4);
                p += 4;
            } else {
                return Fail(Status::Invalid, p);
            }
        }
        if (!done) continue;
        // After a complete value: a separator, the end of containers, or the end of the text.
        for (;;) {
            // Closing a container completes a value in its parent, so this loop repeats until a
            // comma asks for another value or the document ends.
            skip();
            if (depth == 0) {
                if (p != s.size()) return Fail(Status::Invalid, p);
                status_ = Status::Ok;
                return status_;
            }
            if (p >= s.size()) return Fail(Status::Invalid, p);
            const uint32_t top = stack[depth - 1];
            const bool object = nodes_[top].kind == Kind::Object;
            if (s[p] == ',') {
                ++p;
                skip();
                // Requiring a key right after the comma rejects a trailing comma in an object. In
                // an array, the closing bracket fails as the start of a value.
                if (object && !key()) return Fail(Status::Invalid, p);
                break;
            }
            if (s[p] != (object ? '}' : ']')) return Fail(Status::Invalid, p);
            ++p;
            Node& n = nodes_[top];
            n.end = static_cast<uint32_t>(p);
            // All members have been pushed by now. In {"a":[1,2]} the object is node 0, the key 1,
            // the array 2 and the numbers 3 and 4, so both containers get `next` 5.
            n.next = static_cast<uint32_t>(nodes_.size());
            --depth;
        }
    }
}

std::string_view JsonTape::Raw(uint32_t i) const {
    const Node& n = nodes_[i];
    return text_.substr(n.begin, n.end - n.begin);
}

uint32_t JsonTape::FirstKey(uint32_t object) const {
    const Node& n = nodes_[object];
    return n.kind == Kind::Object && n.next > object + 1 ? object + 1 : npos;
}

uint32_t JsonTape::NextKey(uint32_t object, uint32_t key) const {
    // The value's `next` jumps over everything nested in it, so only keys of this object are
    // visited.
    const uint32_t after = nodes_[key + 1].next;
    return after < nodes_[object].next ? after : npos;
}

bool JsonTape::KeyEquals(uint32_t key, std::string_view name) const {
    const Node& k = nodes_[key];
    if (!k.escaped) return Raw(key) == name;
    // Overwrites scratch_, so `name` must not be a view into that string.
    Text(key, scratch_);
    return scratch_ == name;
}

uint32_t JsonTape::Find(uint32_t object, std::string_view name) const {
    const Node& o = nodes_[object];
    if (o.kind != Kind::Object) return npos;
    uint32_t found = npos;
    // The scan does not stop at a match: {"a":1,"a":2} yields node 4, the second value.
    for (uint32_t k = object + 1; k < o.next; k = nodes_[k + 1].next)
        if (KeyEquals(k, name)) found = k + 1;
    return found;
}

bool JsonTape::HasEqualKeys(uint32_t object) const {
    const Node& o = nodes_[object];
    if (o.kind != Kind::Object) return false;
    // Compares each key with the later ones, so the cost grows with the square of the member
    // count.
    for (uint32_t a = object + 1; a < o.next; a = nodes_[a + 1].next)
        for (uint32_t b = nodes_[a + 1].next; b < o.next; b = nodes_[b + 1].next) {
            if (!nodes_[a].escaped && !nodes_[b].escaped) {
                if (Raw(a) == Raw(b)) return true;
                continue;
            }
            Text(b, scratchKey_);
            if (KeyEquals(a, scratchKey_)) return true;
        }
    return false;
}

void JsonTape::Text(uint32_t i, std::string& out) const {
    out.clear();
    AppendText(i, out);
}

void JsonTape::AppendText(uint32_t i, std::string& out) const {
    const std::string_view raw = Raw(i);
    if (!nodes_[i].escaped) {
        out.append(raw);
        return;
    }
    for (size_t p = 0; p < raw.size();) {
        const char c = raw[p];
        if (c != '\\') {
            // Copies the whole run up to the next backslash in one append.
            const size_t q = raw.find('\\', p);
            const size_t stop = q == std::string_view::npos ? raw.size() : q;
            out.append(raw.substr(p, stop - p));
            p = stop;
            continue;
        }
        const char e = raw[p + 1];
        p += 2;
        switch (e) {
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                unsigned cp = 0;
                // The results of Hex4 are ignored because ScanString accepted these digits,
                // including the low half of a pair.
                Hex4(raw, p, cp);
                p += 4;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low = 0;
                    Hex4(raw, p + 2, low);
                    p += 6;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, cp);
                break;
            }
            default:
                out.push_back(e);
                break;  // " \ /
        }
    }
}

bool JsonTape::Int64(uint32_t i, int64_t& out) const {
    const Node& n = nodes_[i];
    // The integer flag also covers values above the signed range, so 18446744073709551615 passes
    // this test and the conversion below returns false, leaving `out` unchanged.
    if (n.kind != Kind::Number || !n.integer) return false;
    const std::string_view raw = Raw(i);
    const auto r = std::from_chars(raw.data(), raw.data() + raw.size(), out);
    return r.ec == std::errc() && r.ptr == raw.data() + raw.size();
}

bool JsonTape::UInt64(uint32_t i, uint64_t& out) const {
    const Node& n = nodes_[i];
    if (n.kind != Kind::Number || !n.integer) return false;
    const std::string_view raw = Raw(i);
    // Unsigned conversion accepts no minus sign, so negative numbers and "-0" return false.
    const auto r = std::from_chars(raw.data(), raw.data() + raw.size(), out);
    return r.ec == std::errc() && r.ptr == raw.data() + raw.size();
}

bool JsonTape::Double(uint32_t i, double& out) const {
    // Integer nodes are accepted too, rounded where a double cannot hold them: 9007199254740993
    // reads as 9007199254740992.
    if (nodes_[i].kind != Kind::Number) return false;
    const std::string_view raw = Raw(i);
    const auto r = std::from_chars(raw.data(), raw.data() + raw.size(), out);
    return r.ec == std::errc() && r.ptr == raw.data() + raw.size();
}

bool JsonTape::IsCompact(uint32_t i) const {
    const Node& n = nodes_[i];
    switch (n.kind) {
        case Kind::Null:
        case Kind::Boolean:
            return true;
        case Kind::Number:
            return n.integer && Raw(i) != "-0";
        case Kind::String: {
            if (!n.escaped) return true;
            const std::string_view raw = Raw(i);
            // Stepping by two skips the escaped character, so the second backslash of an escaped
            // backslash is not taken for the start of another escape.
            for (size_t p = raw.find('\\'); p != std::string_view::npos; p = raw.find('\\', p + 2))
                if (raw[p + 1] == '/' || raw[p + 1] == 'u') return false;
            return true;
        }
        case Kind::Array:
        case Kind::Object: {
            const bool object = n.kind == Kind::Object;
            if (object && HasEqualKeys(i)) return false;
            // Members follow each other with one separator and no space.
            uint32_t expect = n.begin + 1;
            for (uint32_t m = i + 1; m < n.next;) {
                const uint32_t value = object ? m + 1 : m;
                if (object) {
                    // `expect` is where the opening quote should be, and a string node begins one
                    // past its quote.
                    if (nodes_[m].begin != expect + 1 || !IsCompact(m)) return false;
                    expect = nodes_[m].end + 2;  // the quote and the colon
                }
                const Node& v = nodes_[value];
                const uint32_t start = v.kind == Kind::String ? v.begin - 1 : v.begin;
                if (start != expect || !IsCompact(value)) return false;
                expect = (v.kind == Kind::String ? v.end + 1 : v.end) + 1;  // past the comma
                m = v.next;
            }
            // After the last member `expect` has counted a comma that is really the closing
            // bracket. In {"a":1} the value ends at 6, so `expect` is 7, the object's end. An
            // empty container must span exactly two characters.
            return n.next == i + 1 ? n.end == n.begin + 2 : n.end == expect;
        }
    }
    return false;
}

}  // namespace engine
