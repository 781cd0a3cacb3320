#pragma once

// Reflection for serialisable types: components registered by name with their fields and
// methods, plain records and enums. The template loader walks these descriptions; nothing
// here knows about any file format.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

enum class ValueKind : uint8_t {
    Bool,
    Int,  // any integral type
    Float,
    Double,
    String,
    Vector2,
    Vector3,
    Quaternion,
    Color,
    Enum,
    List,          // std::vector<T>
    Record,        // a registered plain struct
    ObjectRef,     // Ref<GameObject> or Ref<Transform>
    ComponentRef,  // Ref<SomeComponent>
    AssetRef,      // std::shared_ptr<AssetType>
    Unsupported,
};

struct TypeDesc;

struct FieldDesc {
    std::string name;
    const TypeDesc* (*type)() = nullptr;
    // Address of the field inside an owner (a record, or the component cast by the owner type).
    std::function<void*(void*)> address;
    void* Address(void* owner) const { return address(owner); }
};

// Description of one value type.
struct TypeDesc {
    ValueKind kind = ValueKind::Unsupported;
    std::string name;
    std::type_index cpp = std::type_index(typeid(void));
    size_t intSize = 0;
    bool intSigned = true;

    // Enum: names and values; read and write through int64.
    std::vector<std::pair<std::string, int64_t>> enumValues;
    int64_t (*getEnum)(const void*) = nullptr;
    void (*setEnum)(void*, int64_t) = nullptr;

    // List.
    const TypeDesc* (*element)() = nullptr;
    size_t (*listSize)(const void*) = nullptr;
    void (*listResize)(void*, size_t) = nullptr;
    void* (*listAt)(void*, size_t) = nullptr;

    // Record.
    std::vector<FieldDesc> fields;
    bool registered = false;

    // References.
    std::type_index target = std::type_index(typeid(void));
    // ObjectRef / ComponentRef: set returns false when the object is not of the target type.
    bool (*setRef)(void* field, Object* obj) = nullptr;
    Object* (*getRef)(const void* field) = nullptr;
    // ComponentRef: the first component of the target type on an object.
    Component* (*findOn)(GameObject*) = nullptr;
    // AssetRef: assign a loaded asset (type-erased shared pointer of the target type).
    void (*setAsset)(void* field, std::shared_ptr<void> asset) = nullptr;
    std::shared_ptr<void> (*getAsset)(const void* field) = nullptr;

    const FieldDesc* FindField(std::string_view n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    std::optional<int64_t> EnumValue(std::string_view n) const {
        for (auto& [k, v] : enumValues)
            if (k == n) return v;
        return std::nullopt;
    }
    const char* EnumName(int64_t v) const {
        for (auto& [k, val] : enumValues)
            if (val == v) return k.c_str();
        return nullptr;
    }
};

namespace detail {
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Elem = T;
};
template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using Target = T;
};
std::string Demangle(const char* name);
}  // namespace detail

// The description of T, built on first use. Records and enums are filled by their registration.
template <typename T>
const TypeDesc* TypeOf();

template <typename T>
TypeDesc* MutableTypeOf() {
    static TypeDesc desc = [] {
        TypeDesc d;
        d.cpp = std::type_index(typeid(T));
        d.name = detail::Demangle(typeid(T).name());
        if constexpr (std::is_same_v<T, bool>) {
            d.kind = ValueKind::Bool;
        } else if constexpr (std::is_integral_v<T>) {
            d.kind = ValueKind::Int;
            d.intSize = sizeof(T);
            d.intSigned = std::is_signed_v<T>;
        } else if constexpr (std::is_same_v<T, float>) {
            d.kind = ValueKind::Float;
        } else if constexpr (std::is_same_v<T, double>) {
            d.kind = ValueKind::Double;
        } else if constexpr (std::is_same_v<T, std::string>) {
            d.kind = ValueKind::String;
        } else if constexpr (std::is_same_v<T, Vector2>) {
            d.kind = ValueKind::Vector2;
        } else if constexpr (std::is_same_v<T, Vector3>) {
            d.kind = ValueKind::Vector3;
        } else if constexpr (std::is_same_v<T, Quaternion>) {
            d.kind = ValueKind::Quaternion;
        } else if constexpr (std::is_same_v<T, Color>) {
            d.kind = ValueKind::Color;
        } else if constexpr (std::is_enum_v<T>) {
            d.kind = ValueKind::Enum;
            d.getEnum = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); };
            d.setEnum = [](void* p, int64_t v) { *static_cast<T*>(p) = static_cast<T>(v); };
        } else if constexpr (detail::IsVector<T>::value) {
            using E = typename detail::IsVector<T>::Elem;
            d.kind = ValueKind::List;
            d.element = &TypeOf<E>;
            d.listSize = [](const void* p) { return static_cast<const T*>(p)->size(); };
            d.listResize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
            if constexpr (std::is_same_v<E, bool>)
                d.listAt = nullptr;  // std::vector<bool> has no element addresses: use a vector of int
            else
                d.listAt = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
        } else if constexpr (detail::IsRef<T>::value) {
            using U = typename detail::IsRef<T>::Target;
            d.target = std::type_index(typeid(U));
            d.kind = (std::is_same_v<U, GameObject> || std::is_same_v<U, Transform>)
                         ? ValueKind::ObjectRef
                         : ValueKind::ComponentRef;
            d.setRef = [](void* f, Object* o) {
                if (!o) {
                    *static_cast<T*>(f) = nullptr;
                    return true;
                }
                U* u = dynamic_cast<U*>(o);
                if (!u) return false;
                *static_cast<T*>(f) = u;
                return true;
            };
            d.getRef = [](const void* f) -> Object* { return static_cast<const T*>(f)->Get(); };
            if constexpr (std::is_base_of_v<Component, U>)
                d.findOn = [](GameObject* g) -> Component* { return g ? g->GetComponent<U>() : nullptr; };
        } else if constexpr (detail::IsSharedPtr<T>::value) {
            using U = typename detail::IsSharedPtr<T>::Target;
            d.kind = ValueKind::AssetRef;
            d.target = std::type_index(typeid(U));
            d.setAsset = [](void* f, std::shared_ptr<void> a) {
                *static_cast<T*>(f) = std::static_pointer_cast<U>(std::move(a));
            };
            d.getAsset = [](const void* f) -> std::shared_ptr<void> { return *static_cast<const T*>(f); };
        } else if constexpr (std::is_class_v<T>) {
            d.kind = ValueKind::Record;
        }
        return d;
    }();
    return &desc;
}

template <typename T>
const TypeDesc* TypeOf() {
    return MutableTypeOf<T>();
}

// Builds the field list of a record or component type.
template <typename C>
class FieldListBuilder {
public:
    explicit FieldListBuilder(std::vector<FieldDesc>& out) : out_(out) {}
    template <typename M>
    FieldListBuilder& Field(std::string name, M C::*member) {
        FieldDesc f;
        f.name = std::move(name);
        f.type = &TypeOf<M>;
        f.address = [member](void* owner) -> void* { return &(static_cast<C*>(owner)->*member); };
        out_.push_back(std::move(f));
        return *this;
    }

private:
    std::vector<FieldDesc>& out_;
};

// Component type registration.
struct MethodDesc {
    std::string name;
    std::function<void(Component*, const MessageArg&)> call;
};

struct ComponentType {
    std::string name;      // short name, e.g. "Hero"
    std::string fullName;  // with namespace, e.g. "Korvane.Characters.Hero"
    std::type_index cpp = std::type_index(typeid(void));
    const ComponentType* base = nullptr;
    std::type_index baseCpp = std::type_index(typeid(void));
    uint8_t callbacks = 0;
    bool isTransform = false;
    std::function<std::unique_ptr<Component>()> create;  // null for abstract types
    void* (*cast)(Component*) = nullptr;                 // Component* -> this type, as void*
    std::vector<FieldDesc> fields;                       // own fields (bases hold theirs)
    std::vector<MethodDesc> methods;

    // Own and inherited fields; the owner pointer to pass to each is `CastFor(field)`.
    const FieldDesc* FindField(std::string_view n, const ComponentType** declaredIn = nullptr) const;
    std::vector<std::pair<const ComponentType*, const FieldDesc*>> AllFields() const;
    const MethodDesc* FindMethod(std::string_view n) const;
};

class TypeRegistry {
public:
    // Names are either the short name or the full name with '.' between namespaces.
    static const ComponentType* Find(std::string_view name);
    static const ComponentType* Find(std::type_index t);
    static const ComponentType* Of(const Component* c) {
        return c ? Find(std::type_index(typeid(*c))) : nullptr;
    }
    static std::vector<const ComponentType*> All();

    // Creates a registered component by name on `go` (creation steps run as for AddComponent).
    static Component* AddComponent(GameObject* go, std::string_view typeName);
    // Creates a detached instance (the caller attaches it later).
    static std::unique_ptr<Component> Create(std::string_view typeName);

    // Calls a registered method by name on one component; false when it has none.
    static bool Invoke(Component* c, std::string_view method, const MessageArg& arg = {});

    // `claimShortName` false: found by its full name only, so a type of another namespace keeps
    // the short name.
    static ComponentType& Register(std::unique_ptr<ComponentType> t, bool claimShortName = true);
    // Resolves base links once every registration has run.
    static void Link();
};

// Enum registration: REGISTER_ENUM(MyEnum, {"A", MyEnum::A}, ...) fills TypeOf<MyEnum>().
template <typename E>
bool RegisterEnum(std::string name, std::initializer_list<std::pair<const char*, E>> values) {
    TypeDesc* d = MutableTypeOf<E>();
    d->name = std::move(name);
    d->enumValues.clear();
    for (auto& [k, v] : values) d->enumValues.emplace_back(k, static_cast<int64_t>(v));
    d->registered = true;
    return true;
}

template <typename R>
bool RegisterRecord(std::string name, void (*describe)(FieldListBuilder<R>&)) {
    TypeDesc* d = MutableTypeOf<R>();
    d->name = std::move(name);
    d->fields.clear();
    FieldListBuilder<R> b(d->fields);
    describe(b);
    d->registered = true;
    return true;
}

// Builder handed to a component registration body.
template <typename C>
class ComponentTypeBuilder : public FieldListBuilder<C> {
public:
    explicit ComponentTypeBuilder(ComponentType& t) : FieldListBuilder<C>(t.fields), t_(t) {}
    template <typename B>
    ComponentTypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, C>);
        t_.baseCpp = std::type_index(typeid(B));
        return *this;
    }
    ComponentTypeBuilder& Method(std::string name, void (C::*m)()) {
        t_.methods.push_back(
            {std::move(name), [m](Component* c, const MessageArg&) { (static_cast<C*>(c)->*m)(); }});
        return *this;
    }
    template <typename A>
    ComponentTypeBuilder& Method(std::string name, void (C::*m)(A)) {
        using V = std::remove_cvref_t<A>;
        t_.methods.push_back({std::move(name), [m](Component* c, const MessageArg& arg) {
                                  if (auto* v = std::get_if<V>(&arg))
                                      (static_cast<C*>(c)->*m)(*v);
                                  else
                                      (static_cast<C*>(c)->*m)(V{});
                              }});
        return *this;
    }

private:
    ComponentType& t_;
};

namespace detail {
std::string ShortName(std::string_view full);
std::string DottedName(std::string_view qualified);

template <typename C>
bool RegisterComponentType(void (*describe)(ComponentTypeBuilder<C>&), bool claimShortName = true) {
    auto t = std::make_unique<ComponentType>();
    t->fullName = DottedName(Demangle(typeid(C).name()));
    t->name = ShortName(t->fullName);
    t->cpp = std::type_index(typeid(C));
    t->callbacks = CallbackMaskOf<C>();
    t->isTransform = std::is_base_of_v<Transform, C>;
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
        t->create = [] { return std::unique_ptr<Component>(new C()); };
    t->cast = [](Component* c) -> void* { return static_cast<void*>(static_cast<C*>(c)); };
    ComponentType& ref = TypeRegistry::Register(std::move(t), claimShortName);
    ComponentTypeBuilder<C> b(ref);
    if (describe) describe(b);
    return true;
}
}  // namespace detail

}  // namespace engine

#define KORVANE_CAT2(a, b) a##b
#define KORVANE_CAT(a, b) KORVANE_CAT2(a, b)

// Registers a component type with its fields and methods:
//   REGISTER_COMPONENT(Korvane::Characters::Hero) { t.Base<engine::Component>(); t.Field("speed",
//   &Hero::speed); }
#define REGISTER_COMPONENT(Type)                                                                    \
    static void KORVANE_CAT(korvane_describe_, __LINE__)(::engine::ComponentTypeBuilder<Type> & t); \
    [[maybe_unused]] static const bool KORVANE_CAT(korvane_registered_, __LINE__) =                 \
        ::engine::detail::RegisterComponentType<Type>(&KORVANE_CAT(korvane_describe_, __LINE__));   \
    static void KORVANE_CAT(korvane_describe_,                                                      \
                            __LINE__)([[maybe_unused]] ::engine::ComponentTypeBuilder<Type> & t)

// The same, found by its full name only ("Korvane.Blocks.Button"): for a type whose short name
// belongs to a type of another namespace.
#define REGISTER_COMPONENT_QUALIFIED(Type)                                                               \
    static void KORVANE_CAT(korvane_describe_, __LINE__)(::engine::ComponentTypeBuilder<Type> & t);      \
    [[maybe_unused]] static const bool KORVANE_CAT(korvane_registered_, __LINE__) =                      \
        ::engine::detail::RegisterComponentType<Type>(&KORVANE_CAT(korvane_describe_, __LINE__), false); \
    static void KORVANE_CAT(korvane_describe_,                                                           \
                            __LINE__)([[maybe_unused]] ::engine::ComponentTypeBuilder<Type> & t)

// Registers a plain record's fields: REGISTER_RECORD(LevelInfo) { t.Field("name", &LevelInfo::name); }
#define REGISTER_RECORD(Type)                                                                   \
    static void KORVANE_CAT(korvane_describe_, __LINE__)(::engine::FieldListBuilder<Type> & t); \
    [[maybe_unused]] static const bool KORVANE_CAT(korvane_registered_, __LINE__) =             \
        ::engine::RegisterRecord<Type>(#Type, &KORVANE_CAT(korvane_describe_, __LINE__));       \
    static void KORVANE_CAT(korvane_describe_,                                                  \
                            __LINE__)([[maybe_unused]] ::engine::FieldListBuilder<Type> & t)

// Registers an enum's names: REGISTER_ENUM(CanvasLayer, {"Default", CanvasLayer::Default}, ...)
#define REGISTER_ENUM(Type, ...)                                                    \
    [[maybe_unused]] static const bool KORVANE_CAT(korvane_registered_, __LINE__) = \
        ::engine::RegisterEnum<Type>(#Type, {__VA_ARGS__})
