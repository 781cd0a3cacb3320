/*
 * Keeps key/value pairs in insertion order and renders them as plain text, JSON or a tracker list.
 * The vector is split at size_: entries below it are live, entries from it on are leftovers of an
 * earlier fill whose string buffers get reused. Add, AddText and Set take a new slot from Append
 * and must then overwrite its value. Lookups scan the live part linearly, so the cost of filling a
 * bag grows with the square of its key count.
 */
#include "game/Runtime/Sdk/Interface/KVItems.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace Zandro {

namespace {
// A template, so a float is formatted as a float: 0.1f gives "0.1", where widening to double first
// would give "0.10000000149011612". Exponent form is used when shorter, so 100000 becomes "1e+05".
template <typename F>
std::string Shortest(F f) {
    // The longest shortest-form double takes 24 characters, so the buffer cannot run out.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}
}  // namespace

std::string KVValueText(const KVValue& v) {
    struct V {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return Shortest(f); }
        std::string operator()(double d) const { return Shortest(d); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(V{}, v);
}

std::string KVValueJson(const KVValue& v) {
    struct V {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const { return std::isfinite(f) ? Shortest(f) : "null"; }
        std::string operator()(double d) const { return std::isfinite(d) ? Shortest(d) : "null"; }
        std::string operator()(const std::string& s) const {
            // With the replace handler, invalid UTF-8 turns into U+FFFD; the default handler would
            // throw. Valid non-ASCII text is written unescaped.
            return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
    };
    return std::visit(V{}, v);
}

// Both with room for one entry more: the key a sender adds (analytics' "report_platform").
KVItems::KVItems(std::initializer_list<Entry> entries) {
    entries_.reserve(entries.size() + 1);
    // Going through Add means a repeated key in the list throws out of the constructor.
    for (const auto& e : entries) Add(e.first, e.second);
}

KVItems::KVItems(const GameItems& items) {
    entries_.reserve(items.size() + 1);
    for (const auto& [k, v] : items) std::visit([&](const auto& x) { Add(k, KVValue(x)); }, v);
}

KVItems& KVItems::operator=(const KVItems& o) {
    if (this != &o) {
        // Copies only the live entries of the source, so afterwards this bag has no kept entries
        // past size_.
        entries_.assign(o.begin(), o.end());
        size_ = o.size_;
    }
    return *this;
}

KVItems& KVItems::operator=(KVItems&& o) noexcept {
    if (this != &o) {
        entries_ = std::move(o.entries_);
        // The source's size must drop to 0 along with its vector, or its end() would point past
        // the entries it has left.
        size_ = std::exchange(o.size_, 0);
    }
    return *this;
}

void KVItems::Reserve(size_t entries, size_t room) {
    entries_.reserve(entries);
    while (entries_.size() < entries) entries_.emplace_back(std::string(), KVValue(std::string()));
    // Starts at size_, so live entries keep their values and get no extra room; call this on an
    // empty bag to cover all of it.
    for (size_t i = size_; i < entries_.size(); ++i) {
        entries_[i].first.reserve(room);
        if (auto* text = std::get_if<std::string>(&entries_[i].second))
            text->reserve(room);
        else
            entries_[i].second.emplace<std::string>().reserve(room);
    }
}

KVItems::Entry& KVItems::Append(std::string_view key) {
    if (size_ == entries_.size()) {
        entries_.emplace_back(std::string(key), KVValue());
    } else {
        // Only the key is replaced here. The slot still holds the value of an earlier fill until
        // the caller overwrites it.
        entries_[size_].first.assign(key);
    }
    return entries_[size_++];
}

namespace {
// Puts `value` into a kept entry's value; a text goes into the room of the text already there.
void Assign(KVValue& slot, KVValue&& value) {
    if (auto* text = std::get_if<std::string>(&value); text && std::holds_alternative<std::string>(slot))
        std::get<std::string>(slot).assign(*text);
    else
        slot = std::move(value);
}
}  // namespace

void KVItems::RefuseDuplicate(std::string_view key) const {
    if (ContainsKey(key))
        throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                    std::string(key));
}

void KVItems::Add(std::string_view key, KVValue value) {
    // Checked before Append, so a refused key leaves the bag unchanged.
    RefuseDuplicate(key);
    Assign(Append(key).second, std::move(value));
}

void KVItems::AddText(std::string_view key, std::string_view text) {
    RefuseDuplicate(key);
    KVValue& slot = Append(key).second;
    if (auto* kept = std::get_if<std::string>(&slot))
        kept->assign(text);
    else
        slot.emplace<std::string>(text);
}

void KVItems::Set(std::string_view key, KVValue value) {
    const auto live = entries_.begin() + static_cast<std::ptrdiff_t>(size_);
    const auto it = std::find_if(entries_.begin(), live, [&](const Entry& e) { return e.first == key; });
    if (it == live) {
        Assign(Append(key).second, std::move(value));
        return;
    }
    // Moved last, the later entries keeping their order.
    std::rotate(it, it + 1, live);
    Assign(entries_[size_ - 1].second, std::move(value));
}

const KVValue* KVItems::Find(std::string_view key) const {
    // Iterates up to end(), so keys left over from before Clear() are not found. The returned
    // pointer goes stale once an insertion makes the vector grow.
    for (const auto& e : *this)
        if (e.first == key) return &e.second;
    return nullptr;
}

std::string KVItems::ToJson() const {
    std::string out = "{";
    for (size_t i = 0; i < size_; ++i) {
        if (i) out += ',';
        // The key is wrapped as a value to get the same quoting and escaping as text.
        out += KVValueJson(KVValue(entries_[i].first));
        out += ':';
        out += KVValueJson(entries_[i].second);
    }
    return out + "}";
}

std::vector<KVItems::Entry> ToTrackDictionaryData(const KVItems& items) {
    std::vector<KVItems::Entry> out;
    for (const auto& [k, v] : items) {
        // For example, absent, true and 2.5 come out as 1, "true" and 2.5. Booleans are lower case
        // here, unlike in KVValueText.
        if (std::holds_alternative<std::monostate>(v))
            out.emplace_back(k, KVValue(int32_t{1}));
        else if (const bool* b = std::get_if<bool>(&v))
            out.emplace_back(k, KVValue(std::string(*b ? "true" : "false")));
        else
            out.emplace_back(k, v);
    }
    return out;
}

}  // namespace Zandro
