#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A JSON document read into a flat list of nodes that is kept between parses: once the list has
// had room for the largest document, a parse allocates nothing. It accepts RFC 8259 text only
// (no comments, byte-order mark or trailing commas; strings in valid UTF-8, surrogate escapes in
// pairs) and refuses a number too large or too small for a double. Nodes keep spans into the
// text, which must outlive the reads.
//
// Layout: a value's node is followed by the nodes of its members; `next` is the index after all
// of them. An object's members are key/value pairs: the key (a string node) at i, its value at
// i + 1, the next key at the value's `next`.
class JsonTape {
public:
    enum class Kind : uint8_t { Null, Boolean, Number, String, Array, Object };
    enum class Status : uint8_t { Ok, Invalid, TooDeep, NumberOutOfRange };
    struct Node {
        Kind kind = Kind::Null;
        bool truth = false;    // a boolean's value
        bool escaped = false;  // a string with escape sequences
        bool integer = false;  // a number without fraction or exponent that fits 64 bits
        uint32_t begin = 0;    // the value's text; a string's without its quotes
        uint32_t end = 0;
        uint32_t next = 0;
    };
    static constexpr uint32_t npos = UINT32_MAX;
    // Deeper documents give TooDeep (the parse keeps its stack in a fixed array).
    static constexpr int kMaxDepth = 64;

    Status Parse(std::string_view text);
    // Room for documents of up to `nodes` nodes, so that their first parse allocates nothing.
    void Reserve(size_t nodes) { nodes_.reserve(nodes); }
    Status status() const { return status_; }
    size_t ErrorOffset() const { return errorAt_; }
    bool ok() const { return status_ == Status::Ok; }

    // The document's value is node 0 after a successful parse.
    const Node& at(uint32_t i) const { return nodes_[i]; }
    size_t size() const { return nodes_.size(); }
    std::string_view Raw(uint32_t i) const;

    // An object's first key, the key after `key`, or npos.
    uint32_t FirstKey(uint32_t object) const;
    uint32_t NextKey(uint32_t object, uint32_t key) const;
    // The value of the last member whose key is exactly `key` (a map read of the document keeps
    // the last of equal keys), or npos.
    uint32_t Find(uint32_t object, std::string_view key) const;
    bool KeyEquals(uint32_t key, std::string_view name) const;
    // Whether two keys of the object are equal.
    bool HasEqualKeys(uint32_t object) const;

    // A string's content with its escapes decoded (into `out`, whose room is kept).
    void Text(uint32_t i, std::string& out) const;
    void AppendText(uint32_t i, std::string& out) const;
    // An integer node's value when it fits the type.
    bool Int64(uint32_t i, int64_t& out) const;
    bool UInt64(uint32_t i, uint64_t& out) const;
    bool Double(uint32_t i, double& out) const;

    // Whether writing the value back compactly gives its text unchanged: no white space between
    // tokens, no equal keys in an object, numbers only as integers of 64 bits (not "-0"), and no
    // string escapes other than \" \\ \b \f \n \r \t.
    bool IsCompact(uint32_t i) const;

private:
    Status Fail(Status s, size_t at);
    bool ScanString(size_t& p, bool& escaped);
    Status ScanNumber(size_t& p, bool& integer);
    uint32_t Push(Kind kind, size_t begin, size_t end);

    std::string_view text_;
    std::vector<Node> nodes_;
    Status status_ = Status::Invalid;
    size_t errorAt_ = 0;
    mutable std::string scratch_, scratchKey_;
};

}  // namespace engine
