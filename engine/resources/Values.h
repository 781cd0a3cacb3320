#pragma once

// Internal to the resources module: typed values read from JSON, checked once when a file is
// loaded and written into objects at instantiation.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace engine::detail {

using Json = nlohmann::ordered_json;

// A refused file: the message is "<file>: <place>: <reason>".
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(const std::string& file, const std::string& pointer, const std::string& reason);
// "/a/b" + key, with JSON pointer escaping.
std::string Pointer(const std::string& base, const std::string& key);
std::string Pointer(const std::string& base, size_t index);
const char* JsonTypeName(const Json& j);
// Parses the text of an asset file into `doc`; "" on success, else the reason ("malformed JSON:
// ..." with the line and column, a number out of range, nesting deeper than kMaxJsonDepth).
std::string ParseJsonText(const std::string& text, std::optional<Json>& doc);

struct CompiledValue {
    const TypeDesc* type = nullptr;
    bool b = false;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0.0;
    float v[4] = {0, 0, 0, 0};
    std::string s;
    std::vector<CompiledValue> items;                                // list
    std::vector<std::pair<const FieldDesc*, CompiledValue>> fields;  // record
    int node = -1;                                                   // object/component reference; -1 = none
    std::shared_ptr<void> asset;                                     // asset reference
};

// Resolves "Body/Arm" inside the template being read to a node index (throws LoadError).
class RefResolver {
public:
    virtual ~RefResolver() = default;
    virtual int Resolve(const std::string& path, const TypeDesc* refType, const std::string& pointer) = 0;
};

struct CompileContext {
    std::string file;
    RefResolver* refs = nullptr;  // null: object references are refused (configuration assets)
};

CompiledValue CompileValue(const Json& j, const TypeDesc* type, CompileContext& ctx,
                           const std::string& pointer);
// Checks and reads the members of a JSON object into a record's fields.
void CompileRecordFields(const Json& j, const TypeDesc* type, CompileContext& ctx, const std::string& pointer,
                         std::vector<std::pair<const FieldDesc*, CompiledValue>>& out);

// Objects of the instance being built; references index it from `base`.
struct ApplyContext {
    GameObject* const* objects = nullptr;
    int base = 0;
};
void ApplyValue(const CompiledValue& v, void* dst, const ApplyContext& ctx);

// Copies a field value between two live objects, mapping references through `remap`.
void CopyValue(const TypeDesc* type, const void* src, void* dst,
               const std::unordered_map<const Object*, Object*>& remap);

// Resources internals used by the readers.
// Loads an asset referenced from a file; on failure returns null and sets `error`.
std::shared_ptr<void> LoadReferenced(const std::string& path, std::type_index type, std::string& error);
// Readable kind of an asset type ("template", "sprite", ...).
std::string AssetKind(std::type_index type);
// Makes a template from a parsed document (main thread).
std::shared_ptr<void> MakeTemplate(const Json& doc, const std::string& file, const std::string& path);

}  // namespace engine::detail
