/*
 * Keeps one process-wide set of tables of component types, so that loaders can find, create and
 * call components by name or C++ type. Registration stores a type first and lets its description
 * body fill in the base, fields and methods afterwards, so base links are resolved only at a
 * lookup. Lookups call Link, which does nothing until another registration clears the linked flag.
 * Field and method searches then walk the base pointers from the derived type upwards.
 */
#include "engine/core/TypeRegistry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "engine/core/Log.h"

namespace engine {

namespace detail {
std::string Demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // The name is copied before the buffer, which __cxa_demangle allocates with malloc, is freed;
    // on failure the raw name is returned.
    std::string s = (status == 0 && out) ? out : name;
    std::free(out);
    return s;
}

std::string DottedName(std::string_view qualified) {
    std::string out;
    out.reserve(qualified.size());
    for (size_t i = 0; i < qualified.size(); ++i) {
        if (qualified[i] == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':') {
            out.push_back('.');
            // Skips the second colon, so "engine::Transform" becomes "engine.Transform"; a lone
            // colon is kept.
            ++i;
        } else {
            out.push_back(qualified[i]);
        }
    }
    return out;
}

std::string ShortName(std::string_view full) {
    size_t dot = full.rfind('.');
    return std::string(dot == std::string_view::npos ? full : full.substr(dot + 1));
}
}  // namespace detail

namespace {
struct Tables {
    // Owns the types. Growing the vector moves only the unique_ptrs, so the raw pointers in the
    // maps and base links stay valid.
    std::vector<std::unique_ptr<ComponentType>> types;
    std::unordered_map<std::string, ComponentType*> byName;  // short and full names
    std::unordered_map<std::type_index, ComponentType*> byType;
    std::vector<std::string> ambiguous;  // short names claimed by two types
    bool linked = false;
};
// A function-local static is built on first use, so registrations running in static initialisers
// of other sources find it ready.
Tables& T() {
    static Tables t;
    return t;
}
}  // namespace

ComponentType& TypeRegistry::Register(std::unique_ptr<ComponentType> t, bool claimShortName) {
    Tables& tb = T();
    ComponentType* raw = t.get();
    tb.byType[raw->cpp] = raw;
    tb.byName[raw->fullName] = raw;
    auto it = tb.byName.find(raw->name);
    if (!claimShortName) {
        // Full name only.
    } else if (it != tb.byName.end() && it->second != raw) {
        // Two namespaces share a short name: only the full names find them.
        tb.ambiguous.push_back(raw->name);
        // With the entry gone, a third type of this short name would look like the first, so the
        // ambiguous list is what stops it claiming the name.
        tb.byName.erase(it);
    } else if (std::find(tb.ambiguous.begin(), tb.ambiguous.end(), raw->name) == tb.ambiguous.end()) {
        tb.byName[raw->name] = raw;
    }
    tb.types.push_back(std::move(t));
    tb.linked = false;
    return *raw;
}

void TypeRegistry::Link() {
    Tables& tb = T();
    if (tb.linked) return;
    for (auto& t : tb.types) {
        if (t->baseCpp == std::type_index(typeid(void))) continue;
        auto it = tb.byType.find(t->baseCpp);
        // An unregistered base leaves the link null, and searches end at this type.
        t->base = it == tb.byType.end() ? nullptr : it->second;
    }
    tb.linked = true;
}

const ComponentType* TypeRegistry::Find(std::string_view name) {
    Link();
    auto& m = T().byName;
    auto it = m.find(std::string(name));
    return it == m.end() ? nullptr : it->second;
}

const ComponentType* TypeRegistry::Find(std::type_index t) {
    Link();
    auto& m = T().byType;
    auto it = m.find(t);
    return it == m.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> TypeRegistry::All() {
    Link();
    std::vector<const ComponentType*> out;
    for (auto& t : T().types) out.push_back(t.get());
    return out;
}

std::unique_ptr<Component> TypeRegistry::Create(std::string_view typeName) {
    const ComponentType* t = Find(typeName);
    if (!t || !t->create) return nullptr;
    return t->create();
}

Component* TypeRegistry::AddComponent(GameObject* go, std::string_view typeName) {
    if (!go) return nullptr;
    const ComponentType* t = Find(typeName);
    if (!t || !t->create) return nullptr;
    if (t->isTransform) {
        Log::Error("AddComponent: a transform type is set with UseTransform");
        return nullptr;
    }
    return go->AttachComponent(t->create(), t->callbacks);
}

// The lookup uses the exact dynamic type, so an unregistered subclass of a registered type returns
// false.
bool TypeRegistry::Invoke(Component* c, std::string_view method, const MessageArg& arg) {
    const ComponentType* t = Of(c);
    if (!t) return false;
    const MethodDesc* m = t->FindMethod(method);
    if (!m) return false;
    m->call(c, arg);
    return true;
}

// The nearest declaration wins over a base field of the same name. declaredIn tells which type's
// cast yields the owner pointer for the field, and is left untouched when nothing is found.
const FieldDesc* ComponentType::FindField(std::string_view n, const ComponentType** declaredIn) const {
    TypeRegistry::Link();
    for (const ComponentType* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.name == n) {
                if (declaredIn) *declaredIn = t;
                return &f;
            }
    return nullptr;
}

std::vector<std::pair<const ComponentType*, const FieldDesc*>> ComponentType::AllFields() const {
    TypeRegistry::Link();
    std::vector<const ComponentType*> chain;
    for (const ComponentType* t = this; t; t = t->base) chain.push_back(t);
    std::vector<std::pair<const ComponentType*, const FieldDesc*>> out;
    // Walks the chain backwards so base fields come before derived ones.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields) out.emplace_back(*it, &f);
    return out;
}

const MethodDesc* ComponentType::FindMethod(std::string_view n) const {
    TypeRegistry::Link();
    for (const ComponentType* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

}  // namespace engine

// The transform is a registered type so templates can name it.
REGISTER_COMPONENT(engine::Transform) {}
