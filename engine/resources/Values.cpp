/*
 * Turns JSON into typed values and writes them into live objects, in two separate stages.
 * CompileValue walks a JSON value alongside its type description, throws LoadError at the first
 * mismatch, and otherwise returns a tree of CompiledValue. ApplyValue later walks that tree and
 * stores it without repeating the checks, so it relies on values that CompileValue accepted.
 * References travel between the stages as node indices and become pointers only once the
 * instance's objects exist. CopyValue skips JSON and the compiled form, copying directly from one
 * object to another by the same type descriptions.
 */
#include "engine/resources/Values.h"

#include <cstring>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/TextFile.h"

namespace engine::detail {

// Builds a message such as "a.json: /fields/speed: expected a number, got a string" and throws it,
// so callers need no return after it.
void Fail(const std::string& file, const std::string& pointer, const std::string& reason) {
    // Keys and values quoted from the file are outside input: the line stays short.
    std::string m = file;
    m += ": ";
    // An empty pointer means the document root, so the message then goes straight from file to
    // reason.
    if (!pointer.empty()) m += Excerpt(pointer, 200) + ": ";
    m += ExcerptEnds(reason, 600);  // a nested file's own error comes last
    throw LoadError(m);
}

std::string ParseJsonText(const std::string& text, std::optional<Json>& doc) {
    // Runs on the raw text, before a tree is built. CompileValue recurses for each nested list or
    // record, so this limit also bounds its stack use for documents parsed here.
    if (!JsonDepthWithin(text))
        return "malformed JSON: arrays and objects nested deeper than " + std::to_string(kMaxJsonDepth) +
               " levels";
    auto reason = [](const Json::exception& e) {
        std::string what = e.what();
        // The library starts its messages with a tag like "[json.exception.parse_error.101] "; the
        // text after the first "] " is kept. A message without that tag passes through whole.
        if (auto pos = what.find("] "); what.rfind("[json.exception", 0) == 0 && pos != std::string::npos)
            what = what.substr(pos + 2);
        return what;
    };
    try {
        // `doc` is assigned only after parse returns, so on failure it keeps what it held before.
        doc = Json::parse(text);
    } catch (const Json::parse_error& e) {
        // parse_error derives from Json::exception, so this handler has to come before the general
        // one.
        return "malformed JSON: " + reason(e);
    } catch (const Json::exception& e) {  // a number beyond double range (1e400)
        return "number out of range: " + reason(e);
    }
    return "";
}

// Each character of the key is escaped once, in a single pass, so the tilde of an inserted "~1" is
// not escaped again. Base "/fields" with key "a/b~c" gives "/fields/a~1b~0c".
std::string Pointer(const std::string& base, const std::string& key) {
    std::string out = base;
    out.push_back('/');
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out.push_back(c);
    }
    return out;
}

// Digits need no escaping: "/items" with index 2 gives "/items/2".
std::string Pointer(const std::string& base, size_t index) {
    return base + "/" + std::to_string(index);
}

// The names carry their article because WrongType places them straight after "got ".
const char* JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a bool";
        // The library stores non-negative and negative integers as different types; messages treat
        // them alike.
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

namespace {

[[noreturn]] void WrongType(CompileContext& ctx, const std::string& p, const char* expected, const Json& j) {
    Fail(ctx.file, p, std::string("expected ") + expected + ", got " + JsonTypeName(j));
}

// Writes j.size() floats, so `out` needs room for maxN. Slots past the array's length keep what
// the caller put there, which is how a color without alpha gets its default.
void ReadFloats(const Json& j, CompileContext& ctx, const std::string& p, size_t minN, size_t maxN,
                const char* expected, float* out) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN) WrongType(ctx, p, expected, j);
    for (size_t k = 0; k < j.size(); ++k) {
        // The pointer is extended with the index, so the error names the bad element and not just
        // the array.
        if (!j[k].is_number()) WrongType(ctx, Pointer(p, k), "a number", j[k]);
        out[k] = j[k].get<float>();
    }
}

// Fills both v.i and v.u with the same 64-bit pattern, whichever sign the number has, because
// StoreInt later reads only v.u. Requires an integer JSON value.
void CheckIntRange(const TypeDesc* t, const Json& j, CompiledValue& v, CompileContext& ctx,
                   const std::string& p) {
    const int bits = static_cast<int>(t->intSize * 8);
    if (j.is_number_unsigned()) {
        v.u = j.get<uint64_t>();
        // An int8 gives 2^7 - 1 = 127 and a uint8 gives 2^8 - 1 = 255. The 64-bit cases come from
        // numeric_limits because shifting a 64-bit one by 64 is undefined.
        const uint64_t max =
            t->intSigned ? (bits >= 64 ? uint64_t(std::numeric_limits<int64_t>::max())
                                       : (uint64_t(1) << (bits - 1)) - 1)
                         : (bits >= 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t(1) << bits) - 1);
        if (v.u > max)
            Fail(ctx.file, p, "integer " + std::to_string(v.u) + " is out of range for " + t->name);
        v.i = static_cast<int64_t>(v.u);
        return;
    }
    // The parser stores non-negative integers as unsigned, so parsed text reaches this point with
    // negative numbers; a Json built from a signed C++ integer can also bring a non-negative one.
    v.i = j.get<int64_t>();
    if (!t->intSigned) {
        if (v.i < 0) Fail(ctx.file, p, "integer " + std::to_string(v.i) + " is out of range for " + t->name);
        v.u = static_cast<uint64_t>(v.i);
        // Wrapping v.u in a new Json makes it an unsigned number, so this call takes the first
        // branch and the recursion stops after one level.
        CheckIntRange(t, Json(v.u), v, ctx, p);
        return;
    }
    // An int8 allows -128 to 127. A 64-bit type needs no test, since v.i already has its full
    // range.
    if (bits < 64) {
        const int64_t lo = -(int64_t(1) << (bits - 1));
        const int64_t hi = (int64_t(1) << (bits - 1)) - 1;
        if (v.i < lo || v.i > hi)
            Fail(ctx.file, p, "integer " + std::to_string(v.i) + " is out of range for " + t->name);
    }
    v.u = static_cast<uint64_t>(v.i);
}

}  // namespace

// Appends one entry per member, in file order since Json keeps insertion order. Fields the file
// omits get no entry, and ApplyValue then leaves them at the object's own value. The entries point
// to the FieldDesc, so the type description must outlive them.
void CompileRecordFields(const Json& j, const TypeDesc* type, CompileContext& ctx, const std::string& p,
                         std::vector<std::pair<const FieldDesc*, CompiledValue>>& out) {
    if (!j.is_object()) WrongType(ctx, p, "an object", j);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldDesc* f = type->FindField(it.key());
        const std::string fp = Pointer(p, it.key());
        // A misspelled field name refuses the file and is not silently skipped.
        if (!f) Fail(ctx.file, fp, "unknown field '" + it.key() + "' of " + type->name);
        out.emplace_back(f, CompileValue(it.value(), f->type(), ctx, fp));
    }
}

// Recurses for list elements and record fields, extending `p` at each step so an error names the
// exact place. Only the members that fit the kind are filled; the others keep their defaults.
CompiledValue CompileValue(const Json& j, const TypeDesc* t, CompileContext& ctx, const std::string& p) {
    CompiledValue v;
    // ApplyValue chooses how to store the value from this pointer, so it must stay valid as long
    // as the compiled value.
    v.type = t;
    switch (t->kind) {
        case ValueKind::Bool:
            if (!j.is_boolean()) WrongType(ctx, p, "a bool", j);
            v.b = j.get<bool>();
            break;
        case ValueKind::Int:
            // Accepts both integer types of the library, but not 3.0, which is parsed as a float.
            if (!j.is_number_integer()) WrongType(ctx, p, "an integer", j);
            CheckIntRange(t, j, v, ctx, p);
            break;
        case ValueKind::Float:
        case ValueKind::Double:
            // Integers are accepted too, so 2 works as well as 2.0. The value stays a double here
            // and is narrowed for float fields in ApplyValue.
            if (!j.is_number()) WrongType(ctx, p, "a number", j);
            v.d = j.get<double>();
            break;
        case ValueKind::String:
            if (!j.is_string()) WrongType(ctx, p, "a string", j);
            v.s = j.get<std::string>();
            break;
        case ValueKind::Vector2:
            ReadFloats(j, ctx, p, 2, 2, "[x, y]", v.v);
            break;
        case ValueKind::Vector3:
            ReadFloats(j, ctx, p, 3, 3, "[x, y, z]", v.v);
            break;
        case ValueKind::Quaternion:
            ReadFloats(j, ctx, p, 4, 4, "[x, y, z, w]", v.v);
            break;
        case ValueKind::Color:
            // Set before reading: [1, 0, 0] leaves this slot alone and ends up opaque, while a
            // fourth number overwrites it.
            v.v[3] = 1.f;
            ReadFloats(j, ctx, p, 3, 4, "[r, g, b] or [r, g, b, a]", v.v);
            break;
        case ValueKind::Enum: {
            if (!j.is_string()) WrongType(ctx, p, "an enum name", j);
            auto e = t->EnumValue(j.get<std::string>());
            if (!e) {
                // The message lists the accepted names, joined as "Linear, InSine".
                std::string names;
                for (auto& [k, val] : t->enumValues) names += (names.empty() ? "" : ", ") + k;
                Fail(ctx.file, p,
                     "unknown value '" + j.get<std::string>() + "' of enum " + t->name +
                         " (expected one of " + names + ")");
            }
            v.i = *e;
            break;
        }
        case ValueKind::List: {
            if (!j.is_array()) WrongType(ctx, p, "an array", j);
            // A std::vector<bool> has no addressable bool elements, and ApplyValue needs an
            // address to write each element to.
            if (!t->listAt) Fail(ctx.file, p, "lists of bool are not supported (use a list of int)");
            const TypeDesc* et = t->element();
            v.items.reserve(j.size());
            for (size_t k = 0; k < j.size(); ++k)
                v.items.push_back(CompileValue(j[k], et, ctx, Pointer(p, k)));
            break;
        }
        case ValueKind::Record:
            if (!t->registered) Fail(ctx.file, p, "record type " + t->name + " is not registered");
            CompileRecordFields(j, t, ctx, p, v.fields);
            break;
        case ValueKind::ObjectRef:
        case ValueKind::ComponentRef:
            // Tested before null, so without a resolver even a null reference is refused.
            if (!ctx.refs) Fail(ctx.file, p, "object references are not allowed here");
            // The node stays -1, which ApplyValue stores as a null reference.
            if (j.is_null()) break;
            if (!j.is_string()) WrongType(ctx, p, "an object path or null", j);
            // The result is an index within this template, not a pointer, so one compiled value
            // serves any number of instances.
            v.node = ctx.refs->Resolve(j.get<std::string>(), t, p);
            break;
        case ValueKind::AssetRef: {
            if (j.is_null()) break;
            if (!j.is_string()) WrongType(ctx, p, "an asset path or null", j);
            std::string error;
            // The asset is loaded while the file is compiled, so a missing one refuses the file
            // here and not at instantiation. The shared pointer keeps it alive as long as the
            // compiled value.
            v.asset = LoadReferenced(j.get<std::string>(), t->target, error);
            if (!v.asset)
                Fail(ctx.file, p,
                     "cannot load " + AssetKind(t->target) + " '" + j.get<std::string>() + "': " + error);
            break;
        }
        case ValueKind::Unsupported:
            Fail(ctx.file, p, "field type " + t->name + " cannot be read from a file");
    }
    return v;
}

namespace {
template <typename I>
void StoreInt(void* dst, const CompiledValue& v) {
    // Unsigned types serve signed fields as well: -1 is held as all ones in v.u, its low byte is
    // 0xFF, and an int8 reads that back as -1.
    I x = static_cast<I>(v.u);
    std::memcpy(dst, &x, sizeof(I));
}
}  // namespace

// `dst` must point to a live object of the type in v.type. The objects that references name must
// already be in ctx.objects, so the instance's objects are created before this runs.
void ApplyValue(const CompiledValue& v, void* dst, const ApplyContext& ctx) {
    const TypeDesc* t = v.type;
    switch (t->kind) {
        case ValueKind::Bool:
            *static_cast<bool*>(dst) = v.b;
            break;
        case ValueKind::Int:
            switch (t->intSize) {
                case 1:
                    StoreInt<uint8_t>(dst, v);
                    break;
                case 2:
                    StoreInt<uint16_t>(dst, v);
                    break;
                case 4:
                    StoreInt<uint32_t>(dst, v);
                    break;
                default:
                    StoreInt<uint64_t>(dst, v);
                    break;
            }
            break;
        case ValueKind::Float:
            *static_cast<float*>(dst) = static_cast<float>(v.d);
            break;
        case ValueKind::Double:
            *static_cast<double*>(dst) = v.d;
            break;
        case ValueKind::String:
            *static_cast<std::string*>(dst) = v.s;
            break;
        case ValueKind::Vector2:
            *static_cast<Vector2*>(dst) = Vector2(v.v[0], v.v[1]);
            break;
        case ValueKind::Vector3:
            *static_cast<Vector3*>(dst) = Vector3(v.v[0], v.v[1], v.v[2]);
            break;
        case ValueKind::Quaternion:
            *static_cast<Quaternion*>(dst) = Quaternion(v.v[0], v.v[1], v.v[2], v.v[3]);
            break;
        case ValueKind::Color:
            *static_cast<Color*>(dst) = Color(v.v[0], v.v[1], v.v[2], v.v[3]);
            break;
        case ValueKind::Enum:
            t->setEnum(dst, v.i);
            break;
        case ValueKind::List:
            // Resized before any element address is taken, since resizing can move the elements.
            t->listResize(dst, v.items.size());
            for (size_t k = 0; k < v.items.size(); ++k) ApplyValue(v.items[k], t->listAt(dst, k), ctx);
            break;
        case ValueKind::Record:
            // Writes just the fields present in the file; the others keep their current values.
            for (auto& [f, fv] : v.fields) ApplyValue(fv, f->Address(dst), ctx);
            break;
        case ValueKind::ObjectRef: {
            if (v.node < 0) {
                t->setRef(dst, nullptr);
                break;
            }
            // With base 10, node 2 means objects[12]. The offset lets template-relative indices
            // work inside a larger instance.
            GameObject* g = ctx.objects[ctx.base + v.node];
            // A Transform field is also an object reference, but it must receive the object's
            // transform and not the object.
            if (t->target == std::type_index(typeid(Transform)))
                t->setRef(dst, g->transform());
            else
                t->setRef(dst, g);
            break;
        }
        case ValueKind::ComponentRef: {
            // The component is looked up on the new instance's object, so the reference never
            // points into another instance. A negative node or a missing findOn gives null.
            Component* c = v.node >= 0 && t->findOn ? t->findOn(ctx.objects[ctx.base + v.node]) : nullptr;
            t->setRef(dst, c);
            break;
        }
        case ValueKind::AssetRef:
            t->setAsset(dst, v.asset);
            break;
        // CompileValue throws for this kind, so it produces no such value to store.
        case ValueKind::Unsupported:
            break;
    }
}

// `remap` must hold the copied objects and components before the first call, or references between
// them would still point into the original. Both addresses must hold objects of type `t`.
void CopyValue(const TypeDesc* t, const void* src, void* dst,
               const std::unordered_map<const Object*, Object*>& remap) {
    switch (t->kind) {
        case ValueKind::Bool:
            *static_cast<bool*>(dst) = *static_cast<const bool*>(src);
            break;
        case ValueKind::Int:
            // A byte copy of the field's size works for signed and unsigned integers alike.
            std::memcpy(dst, src, t->intSize);
            break;
        case ValueKind::Float:
            *static_cast<float*>(dst) = *static_cast<const float*>(src);
            break;
        case ValueKind::Double:
            *static_cast<double*>(dst) = *static_cast<const double*>(src);
            break;
        case ValueKind::String:
            *static_cast<std::string*>(dst) = *static_cast<const std::string*>(src);
            break;
        case ValueKind::Vector2:
            *static_cast<Vector2*>(dst) = *static_cast<const Vector2*>(src);
            break;
        case ValueKind::Vector3:
            *static_cast<Vector3*>(dst) = *static_cast<const Vector3*>(src);
            break;
        case ValueKind::Quaternion:
            *static_cast<Quaternion*>(dst) = *static_cast<const Quaternion*>(src);
            break;
        case ValueKind::Color:
            *static_cast<Color*>(dst) = *static_cast<const Color*>(src);
            break;
        case ValueKind::Enum:
            t->setEnum(dst, t->getEnum(src));
            break;
        case ValueKind::List: {
            if (!t->listAt) break;
            const size_t n = t->listSize(src);
            t->listResize(dst, n);
            const TypeDesc* et = t->element();
            for (size_t k = 0; k < n; ++k)
                CopyValue(et, t->listAt(const_cast<void*>(src), k), t->listAt(dst, k), remap);
            break;
        }
        case ValueKind::Record:
            // Goes through the registered fields of the record, unlike ApplyValue, which visits
            // only those named in a file.
            for (auto& f : t->fields)
                CopyValue(f.type(), f.Address(const_cast<void*>(src)), f.Address(dst), remap);
            break;
        case ValueKind::ObjectRef:
        case ValueKind::ComponentRef: {
            Object* o = t->getRef(src);
            // A null reference skips the lookup and is copied as null. One that is not in the map
            // keeps its original target.
            auto it = o ? remap.find(o) : remap.end();
            t->setRef(dst, it != remap.end() ? it->second : o);
            break;
        }
        case ValueKind::AssetRef:
            t->setAsset(dst, t->getAsset(src));
            break;
        case ValueKind::Unsupported:
            break;
    }
}

}  // namespace engine::detail
