/*
 * Backs ZJsonObject's parsing and the conversions of a KVValue to one plain type. A numeric
 * conversion returns the stored alternative when it already has the wanted type and otherwise
 * reparses the value's text, while ToZBool takes only a stored boolean. Failures leave as
 * exceptions, not as a default value.
 */
#include "game/Runtime/ZJson.h"

namespace Zandro {

ZJsonObject ZJsonObject::FromJson(const std::string& json) {
    ZJsonObject o;
    o.value = ZJson::FromJson<nlohmann::ordered_json>(json);
    if (!o.value.is_object()) throw ZJsonError("ZJson: $: expected an object");
    return o;
}

namespace Extension {
namespace {
void RequirePresent(const KVValue& obj) {
    if (std::holds_alternative<std::monostate>(obj)) throw std::invalid_argument("value is absent");
}
template <typename T>
T ParseText(const KVValue& obj) {
    RequirePresent(obj);
    const std::string s = KVValueText(obj);
    T v{};
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed: "12" gives 12, but "12x" stops at the x, so it throws. A
    // number too large for T fails through r.ec.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw std::invalid_argument("cannot convert \"" + s.substr(0, 40) + "\"");
    return v;
}
}  // namespace

int64_t ToZLong(const KVValue& obj) {
    if (auto* v = std::get_if<int64_t>(&obj)) return *v;
    return ParseText<int64_t>(obj);
}
int32_t ToZInt(const KVValue& obj) {
    if (auto* v = std::get_if<int32_t>(&obj)) return *v;
    return ParseText<int32_t>(obj);
}
float ToZFloat(const KVValue& obj) {
    if (auto* v = std::get_if<float>(&obj)) return *v;
    return ParseText<float>(obj);
}
double ToZDouble(const KVValue& obj) {
    if (auto* v = std::get_if<double>(&obj)) return *v;
    return ParseText<double>(obj);
}
bool ToZBool(const KVValue& obj) {
    if (auto* v = std::get_if<bool>(&obj)) return *v;
    throw std::invalid_argument("not a boolean");
}
std::string ToZJson(const KVValue& obj) {
    return KVValueJson(obj);
}
}  // namespace Extension

}  // namespace Zandro
