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

// The analytics parameter bag: keys in insertion order, one value per key.
class KVItems {
public:
    using Entry = std::pair<std::string, KVValue>;
    // The game's analytics shape (text, integer or float values).
    using GameItems = std::vector<std::pair<std::string, std::variant<std::string, int, float>>>;

    KVItems() = default;
    KVItems(std::initializer_list<Entry> entries);
    KVItems(const GameItems& items);  // NOLINT: the game passes its own shape

    // Appends; a key that is already present throws std::invalid_argument.
    void Add(std::string key, KVValue value);
    // Removes the key if present, then appends it (it becomes the last entry).
    void Set(std::string key, KVValue value);
    bool ContainsKey(std::string_view key) const { return Find(key) != nullptr; }
    const KVValue* Find(std::string_view key) const;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const Entry& operator[](size_t i) const { return entries_[i]; }

    // One compact JSON object, keys in order.
    std::string ToJson() const;

private:
    std::vector<Entry> entries_;
};

// Dictionary form for trackers: absent becomes 1, booleans "true"/"false", numbers unchanged,
// anything else its text.
std::vector<KVItems::Entry> ToTrackDictionaryData(const KVItems& items);

}  // namespace Zandro
