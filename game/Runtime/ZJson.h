/*
 * Turns C++ values into JSON text and back, choosing one branch per static type at compile time.
 * ToJson runs Write, which builds an ordered_json tree and dumps it; FromJson checks the depth,
 * parses, then runs Read over the tree into a value-initialised target. Both recurse through
 * vectors, optionals, shared pointers and records, and walk a record by the tuple of ZField that
 * its ZJsonFields specialisation returns. Read carries a path down the recursion so that Fail can
 * name the place of a mismatch.
 */
#pragma once

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/TextFile.h"
#include "game/Runtime/Sdk/Interface/KVItems.h"

namespace Zandro {

// Raised for text that is not valid JSON for the requested type; says where and why.
class ZJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One serialised field of a record: its JSON key and member.
template <typename C, typename M>
struct ZField {
    // Only the pointer is kept, so the name must outlive the tuple; a string literal does.
    const char* name;
    M C::*member;
};

// Records describe their fields in declaration order by specialising this:
//   template <> struct ZJsonFields<Foo> { static auto Get() { return std::make_tuple(ZField{"a", &Foo::a}); }
//   };
template <typename T>
struct ZJsonFields;

namespace zjson_detail {

using Json = nlohmann::ordered_json;

// Holds only where ZJsonFields is specialised for T: the primary template is declared but never
// defined, so Get() cannot be named on it.
template <typename T>
concept Record = requires {
    ZJsonFields<T>::Get();
};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsShared : std::false_type {};
template <typename T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

// The path starts empty, shown as "$", and grows on the way down: field id of the third element of
// items reads ".items[2].id".
[[noreturn]] inline void Fail(const std::string& path, const std::string& why) {
    // Keys in the path come from the input: quoted as a short excerpt.
    throw ZJsonError("ZJson: " + (path.empty() ? std::string("$") : engine::Excerpt(path, 200)) + ": " +
                     engine::Excerpt(why, 200));
}

// Goes through the shortest text that identifies the float, so 0.1f is written as 0.1. A plain
// widening cast would print 0.10000000149011612.
inline double FloatAsDouble(float f) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}

template <typename T>
Json Write(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return Json(v);
    } else if constexpr (std::is_enum_v<T>) {
        return Json(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_same_v<T, float>) {
        // JSON has no NaN or infinity, so these become null. Reading that null back into a float
        // fails, because Read wants a number there.
        return std::isfinite(v) ? Json(FloatAsDouble(v)) : Json(nullptr);
    } else if constexpr (std::is_arithmetic_v<T>) {
        return Json(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Json(v);
    } else if constexpr (std::is_same_v<T, Json>) {
        return v;
    } else if constexpr (IsVector<T>::value) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(Write(e));
        return a;
    } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
        // An empty optional and an empty shared pointer both write null, which Read turns back
        // into the empty state.
        return v ? Write(*v) : Json(nullptr);
    } else if constexpr (std::is_same_v<T, std::map<std::string, std::string>>) {
        Json o = Json::object();
        for (const auto& [k, x] : v) o[k] = x;
        return o;
    } else {
        static_assert(Record<T>, "type has no ZJsonFields");
        Json o = Json::object();
        // The comma fold runs left to right and ordered_json keeps insertion order; together they
        // give the output its declaration order.
        std::apply([&](const auto&... f) { ((o[f.name] = Write(v.*(f.member))), ...); },
                   ZJsonFields<T>::Get());
        return o;
    }
}

inline bool IEquals(std::string_view a, const char* b) {
    const size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    // The cast to unsigned char matters: std::tolower is undefined for negative char values, which
    // bytes of non-ASCII keys can be.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Returns a pointer into `o`, valid only while `o` is unchanged. With {"ID":1,"id":2}, looking up
// "id" gives 2 by the exact match, while "Id" gives 1, the first match in document order.
inline const Json* FindKey(const Json& o, const char* name) {
    if (auto it = o.find(name); it != o.end()) return &*it;
    for (auto it = o.begin(); it != o.end(); ++it)
        if (IEquals(it.key(), name)) return &*it;
    return nullptr;
}

// Accepts an integer, a float without a fraction (3.0 but not 3.5) or text that is wholly a
// decimal integer. The result must fit I, so nothing is wrapped or truncated.
template <typename I>
I ReadInteger(const Json& j, const std::string& path) {
    long double x = 0;
    if (j.is_number_integer()) {
        if (j.is_number_unsigned()) {
            const auto u = j.get<uint64_t>();
            // Unsigned values are compared as uint64_t, since those above the int64_t maximum
            // would not survive the signed path below. For int32_t, 3000000000 exceeds 2147483647
            // and fails here.
            if (u > static_cast<uint64_t>(std::numeric_limits<I>::max())) Fail(path, "integer out of range");
            return static_cast<I>(u);
        }
        x = static_cast<long double>(j.get<int64_t>());
    } else if (j.is_number_float()) {
        const double d = j.get<double>();
        if (!std::isfinite(d) || d != std::floor(d)) Fail(path, "expected an integer, got " + j.dump());
        x = d;
    } else if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        int64_t v = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
            Fail(path, "expected an integer, got the text \"" + s.substr(0, 40) + "\"");
        x = static_cast<long double>(v);
    } else {
        Fail(path, std::string("expected an integer, got ") + j.type_name());
    }
    // Catches negatives for unsigned targets too: -1 read as uint32_t lies below the minimum of 0.
    if (x < static_cast<long double>(std::numeric_limits<I>::min()) ||
        x > static_cast<long double>(std::numeric_limits<I>::max()))
        Fail(path, "integer out of range");
    return static_cast<I>(x);
}

// Null depends on the target: it empties texts, vectors, optionals and shared pointers, leaves a
// record as it was, and is an error for booleans, numbers and string maps. A throw part way can
// leave `out` partly filled.
template <typename T>
void Read(const Json& j, T& out, const std::string& path) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) Fail(path, std::string("expected a boolean, got ") + j.type_name());
        out = j.get<bool>();
    } else if constexpr (std::is_enum_v<T>) {
        out = static_cast<T>(ReadInteger<std::underlying_type_t<T>>(j, path));
    } else if constexpr (std::is_integral_v<T>) {
        out = ReadInteger<T>(j, path);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (j.is_number())
            out = static_cast<T>(j.get<double>());
        else
            Fail(path, std::string("expected a number, got ") + j.type_name());
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (j.is_null())
            out.clear();
        else if (j.is_string())
            out = j.get<std::string>();
        else if (j.is_number() || j.is_boolean())
            out = j.dump();
        else
            Fail(path, std::string("expected a text, got ") + j.type_name());
    } else if constexpr (std::is_same_v<T, Json>) {
        out = j;
    } else if constexpr (IsVector<T>::value) {
        out.clear();
        if (j.is_null()) return;
        if (!j.is_array()) Fail(path, std::string("expected an array, got ") + j.type_name());
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) Read(j[i], out[i], path + "[" + std::to_string(i) + "]");
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) {
            out.reset();
        } else {
            typename T::value_type v{};
            // Reads into a fresh value, so a failure leaves the previous content of `out` in
            // place.
            Read(j, v, path);
            out = std::move(v);
        }
    } else if constexpr (IsShared<T>::value) {
        if (j.is_null()) {
            out.reset();
        } else {
            // A new object is made instead of writing through the old pointer, so other holders of
            // the old one see no change.
            auto v = std::make_shared<typename T::element_type>();
            Read(j, *v, path);
            out = std::move(v);
        }
    } else if constexpr (std::is_same_v<T, std::map<std::string, std::string>>) {
        if (!j.is_object()) Fail(path, std::string("expected an object, got ") + j.type_name());
        out.clear();
        // Values go through the text branch, so {"a":5} stores "5" under a.
        for (auto it = j.begin(); it != j.end(); ++it) Read(*it, out[it.key()], path + "." + it.key());
    } else {
        static_assert(Record<T>, "type has no ZJsonFields");
        if (j.is_null()) return;  // keeps the defaults
        if (!j.is_object()) Fail(path, std::string("expected an object, got ") + j.type_name());
        std::apply(
            [&](const auto&... f) {
                (
                    [&] {
                        // Driven by the record's fields, not by the input's keys: this is why
                        // unknown keys are ignored and a missing key leaves its member untouched.
                        if (const Json* v = FindKey(j, f.name))
                            Read(*v, out.*(f.member), path + "." + f.name);
                    }(),
                    ...);
            },
            ZJsonFields<T>::Get());
    }
}

}  // namespace zjson_detail

// The layer's JSON reader and writer: compact output, record fields in declaration order, absent
// values as null, enumerations as numbers; reading matches keys exactly, then ignoring case,
// ignores unknown keys and keeps defaults for missing ones. Integers also read from decimal text.
class ZJson {
public:
    template <typename T>
    static std::string ToJson(const T& obj) {
        // The replace handler substitutes invalid UTF-8 bytes; the default handler would throw on
        // them.
        return zjson_detail::Write(obj).dump(-1, ' ', false,
                                             nlohmann::ordered_json::error_handler_t::replace);
    }
    template <typename T>
    static T FromJson(const std::string& json) {
        // Replies are outside input: a document nested too deep to copy or print safely is refused.
        if (!engine::JsonDepthWithin(json)) throw ZJsonError("ZJson: not valid JSON (nested too deep)");
        // With exceptions off, a syntax error yields a discarded value, which the next line turns
        // into ZJsonError.
        auto j = nlohmann::ordered_json::parse(json, nullptr, false);  // also refuses 1e400
        if (j.is_discarded()) throw ZJsonError("ZJson: not valid JSON");
        T out{};
        zjson_detail::Read(j, out, "");
        return out;
    }
};

// One JSON object held in memory.
class ZJsonObject {
public:
    // Starts as an object, so a fresh instance writes {} and not null.
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    std::string ToJson() const { return ZJson::ToJson(value); }
    // Raises ZJsonError unless `json` is an object.
    static ZJsonObject FromJson(const std::string& json);
};

// Conversions of one present value; raise std::invalid_argument when it is absent, of the wrong
// kind (ToZBool) or its text form does not parse.
namespace Extension {
int64_t ToZLong(const KVValue& obj);
int32_t ToZInt(const KVValue& obj);
float ToZFloat(const KVValue& obj);
double ToZDouble(const KVValue& obj);
bool ToZBool(const KVValue& obj);
std::string ToZJson(const KVValue& obj);
}  // namespace Extension

}  // namespace Zandro
