#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Zandro {

// One analytics value: absent, a boolean, a number or a text.
using KVValue = std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string>;

// Text form of a value: "" for absent, "True"/"False", shortest round-trip numbers.
std::string KVValueText(const KVValue& v);
// JSON form of a value (null, true/false, numbers, quoted text).
std::string KVValueJson(const KVValue& v);

// The analytics parameter bag: keys in insertion order, one value per key. A bag refilled after
// Clear() reuses its entries' room: keys and texts no longer than before take no allocation.
class KVItems {
public:
    using Entry = std::pair<std::string, KVValue>;
    // The game's analytics shape (text, integer or float values).
    using GameItems = std::vector<std::pair<std::string, std::variant<std::string, int, float>>>;

    KVItems() = default;
    KVItems(std::initializer_list<Entry> entries);
    KVItems(const GameItems& items);  // NOLINT: the game passes its own shape
    KVItems(const KVItems& o) : entries_(o.begin(), o.end()), size_(o.size_) {}
    KVItems(KVItems&& o) noexcept : entries_(std::move(o.entries_)), size_(std::exchange(o.size_, 0)) {}
    KVItems& operator=(const KVItems& o);
    KVItems& operator=(KVItems&& o) noexcept;

    // Appends; a key that is already present throws std::invalid_argument.
    void Add(std::string_view key, KVValue value);
    // Add with a text value, copied into the kept room.
    void AddText(std::string_view key, std::string_view text);
    // Removes the key if present, then appends it (it becomes the last entry).
    void Set(std::string_view key, KVValue value);
    // Empties the bag; its entries' room is kept for the next fill.
    void Clear() { size_ = 0; }
    // Room for `entries` entries whose keys and texts have up to `room` characters, kept through
    // Clear() (made now, for a bag refilled during play).
    void Reserve(size_t entries, size_t room);
    bool ContainsKey(std::string_view key) const { return Find(key) != nullptr; }
    const KVValue* Find(std::string_view key) const;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    using const_iterator = std::vector<Entry>::const_iterator;
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.begin() + static_cast<std::ptrdiff_t>(size_); }
    const Entry& operator[](size_t i) const { return entries_[i]; }

    // One compact JSON object, keys in order.
    std::string ToJson() const;

private:
    // The next entry, its key set (a kept one past the live entries when there is one).
    Entry& Append(std::string_view key);
    // Throws std::invalid_argument when the key is present.
    void RefuseDuplicate(std::string_view key) const;

    std::vector<Entry> entries_;  // the live entries first, then kept ones
    size_t size_ = 0;
};

// Dictionary form for trackers: absent becomes 1, booleans "true"/"false", numbers unchanged,
// anything else its text.
std::vector<KVItems::Entry> ToTrackDictionaryData(const KVItems& items);

}  // namespace Zandro
