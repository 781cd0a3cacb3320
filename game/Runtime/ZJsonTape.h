#pragma once

// Records read from a kept JSON tape (engine/core/JsonTape.h) the way ZJson::FromJson reads
// them, into a kept record whose strings keep their room: no allocation once warm. A read
// answers only where it gives what FromJson gives; it returns false wherever FromJson would
// fail, or on forms it leaves to FromJson (equal or escaped keys, fractions read as integers,
// member kinds other than texts, numbers, booleans, records and optional records).
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/core/JsonTape.h"
#include "game/Runtime/ZJson.h"

namespace Zandro {

namespace zjson_tape {

using Tape = engine::JsonTape;

using zjson_detail::IEquals;
using zjson_detail::IsOptional;

// Back to the record's defaults, keeping the strings' room.
template <typename T>
void Reset(T& out) {
    if constexpr (std::is_same_v<T, std::string>) {
        out.clear();
    } else if constexpr (IsOptional<T>::value) {
        out.reset();
    } else if constexpr (zjson_detail::Record<T>) {
        static const T defaults{};
        std::apply(
            [&](const auto&... f) {
                (
                    [&] {
                        using M = std::remove_reference_t<decltype(out.*(f.member))>;
                        if constexpr (std::is_same_v<M, std::string> || IsOptional<M>::value ||
                                      zjson_detail::Record<M>)
                            Reset(out.*(f.member));
                        else
                            out.*(f.member) = defaults.*(f.member);
                    }(),
                    ...);
            },
            ZJsonFields<T>::Get());
    } else {
        out = T{};
    }
}

template <typename I>
bool InRange(long double x) {
    return x >= static_cast<long double>(std::numeric_limits<I>::min()) &&
           x <= static_cast<long double>(std::numeric_limits<I>::max());
}

template <typename T>
bool Read(const Tape& t, uint32_t i, T& out) {
    using Kind = Tape::Kind;
    const Tape::Node& n = t.at(i);
    if constexpr (std::is_same_v<T, bool>) {
        if (n.kind != Kind::Boolean) return false;
        out = n.truth;
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        if (n.kind == Kind::Number && n.integer) {
            if (t.Raw(i).front() == '-') {
                int64_t v = 0;
                if (!t.Int64(i, v) || !InRange<T>(static_cast<long double>(v))) return false;
                out = static_cast<T>(v);
            } else {
                uint64_t v = 0;
                if (!t.UInt64(i, v) || v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
                out = static_cast<T>(v);
            }
            return true;
        }
        if (n.kind == Kind::String && !n.escaped) {
            const std::string_view s = t.Raw(i);
            int64_t v = 0;
            const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
            if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
            if (!InRange<T>(static_cast<long double>(v))) return false;
            out = static_cast<T>(v);
            return true;
        }
        return false;
    } else if constexpr (std::is_floating_point_v<T>) {
        double d = 0;
        if (n.kind != Kind::Number || !t.Double(i, d)) return false;
        out = static_cast<T>(d);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        switch (n.kind) {
            case Kind::Null:
                out.clear();
                return true;
            case Kind::String:
                t.Text(i, out);
                return true;
            case Kind::Boolean:
                out.assign(n.truth ? "true" : "false");
                return true;
            case Kind::Number:
                if (!t.IsCompact(i)) return false;
                out.assign(t.Raw(i));
                return true;
            default:
                return false;
        }
    } else if constexpr (IsOptional<T>::value) {
        if (n.kind == Kind::Null) {
            out.reset();
            return true;
        }
        if (out)
            Reset(*out);
        else
            out.emplace();
        return Read(t, i, *out);
    } else if constexpr (zjson_detail::Record<T>) {
        if (n.kind == Kind::Null) return true;  // keeps the defaults
        if (n.kind != Kind::Object || t.HasEqualKeys(i)) return false;
        for (uint32_t k = t.FirstKey(i); k != Tape::npos; k = t.NextKey(i, k))
            if (t.at(k).escaped) return false;
        bool ok = true;
        std::apply(
            [&](const auto&... f) {
                (
                    [&] {
                        if (!ok) return;
                        uint32_t value = t.Find(i, f.name);
                        for (uint32_t k = t.FirstKey(i); value == Tape::npos && k != Tape::npos;
                             k = t.NextKey(i, k))
                            if (IEquals(t.Raw(k), f.name)) value = k + 1;
                        if (value != Tape::npos) ok = Read(t, value, out.*(f.member));
                    }(),
                    ...);
            },
            ZJsonFields<T>::Get());
        return ok;
    } else {
        (void)n;
        return false;
    }
}

}  // namespace zjson_tape

// Reads the record at node `i` of a parsed tape into `out` (first reset to its defaults, its
// strings keeping their room); false where ZJson::FromJson of the same text is to decide.
template <typename T>
bool ReadFromTape(const engine::JsonTape& tape, uint32_t i, T& out) {
    zjson_tape::Reset(out);
    return tape.ok() && zjson_tape::Read(tape, i, out);
}

}  // namespace Zandro
