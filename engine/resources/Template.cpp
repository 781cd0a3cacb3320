/*
 * Compiles the JSON of a template into a flat list of node specs, builds live objects from that
 * list, and also copies trees of live objects. A document is read in three passes (objects and
 * poses, component types, field values), and nested templates are expanded into the same list as
 * they are met. Building and cloning follow one pattern: objects and components are created under
 * an inactive root, values are filled in next, and the root is activated last, so a reference
 * finds its target whichever way it points in the tree. An exception part way destroys the
 * half-built root and the caller gets null.
 */
#include "engine/resources/Template.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Values.h"

namespace engine {

using detail::CompiledValue;
using detail::Fail;
using detail::Json;
using detail::Pointer;

namespace {
// One value compiled at load time together with the field it goes to, so that building an instance
// needs no JSON and no lookup by field name.
struct FieldValue {
    const ComponentType* declType;  // owner pointer: declType->cast(component)
    const FieldDesc* field;
    CompiledValue value;
};
// Field values read in one file; references index nodes from `refBase`.
struct FieldSet {
    // Shared and const: a template that nests this one copies the node specs but points at the
    // same values, and shifts just refBase.
    std::shared_ptr<const std::vector<FieldValue>> values;
    int refBase = 0;
};
struct ComponentSpec {
    const ComponentType* type = nullptr;
    bool enabled = true;
    // Applied in order, so a later set wins over an earlier one. The sets of the file that
    // declares the component come first, followed by the overrides of the templates around it.
    std::vector<FieldSet> sets;
};
// One object to create. The initial values here are what an object gets when its JSON entry leaves
// the key out.
struct NodeSpec {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    // Index into Data::nodes; in a finished template -1 marks the root alone. `children` holds the
    // reverse links, which path lookup walks.
    int parent = -1;
    std::vector<int> children;
    const ComponentType* transformType = nullptr;  // null: the plain Transform
    Vector3 position = Vector3::Zero();
    Quaternion rotation = Quaternion::Identity();
    Vector3 scale = Vector3::One();
    std::vector<FieldSet> transformSets;
    std::vector<ComponentSpec> components;
};

// True when `t` is the target or derives from it, found by following the chain of base types. A
// null `t` gives false.
bool IsA(const ComponentType* t, std::type_index target) {
    for (; t; t = t->base)
        if (t->cpp == target) return true;
    return false;
}
}  // namespace

struct Template::Data {
    std::vector<NodeSpec> nodes;  // parents before children; node 0 is the root
    // Owning references, so the nested templates live at least as long as this one.
    std::vector<std::shared_ptr<Template>> nested;
    // Sum over all nodes, used to reserve space when building. Transforms are not part of it, as
    // they are kept in the node itself.
    size_t componentCount = 0;
};

Template::Template(std::unique_ptr<Data> data) : data_(std::move(data)) {}
// Defined here because Data is a complete type only in this file, and unique_ptr needs the
// complete type to delete it.
Template::~Template() = default;
size_t Template::ObjectCount() const noexcept {
    return data_->nodes.size();
}
size_t Template::ComponentCount() const noexcept {
    return data_->componentCount;
}

// ---------------------------------------------------------------- reading

namespace {

// Turns one parsed document into Template::Data. It is also the resolver that value compilation
// gets through ctx_, which is how object paths in field values become node indices. Checks rely on
// Fail not returning, since the lines after them use the value just tested. The document is held
// by reference and must outlive the reader. A reader serves one Read, which moves the result out.
class TemplateReader : public detail::RefResolver {
public:
    TemplateReader(const Json& doc, std::string file, std::string path)
        : doc_(doc), file_(std::move(file)), path_(std::move(path)) {
        ctx_.file = file_;
        ctx_.refs = this;
    }

    std::unique_ptr<Template::Data> Read() {
        data_ = std::make_unique<Template::Data>();
        if (!doc_.is_object()) Fail(file_, "", "a template is a JSON object with \"objects\"");
        // Unknown keys are errors here and in the entries below, so a misspelled key is reported
        // and not silently dropped.
        for (auto it = doc_.begin(); it != doc_.end(); ++it)
            if (it.key() != "objects") Fail(file_, Pointer("", it.key()), "unknown key '" + it.key() + "'");
        auto obj = doc_.find("objects");
        // An empty array is refused because later code takes node 0, the root, for granted.
        if (obj == doc_.end() || !obj->is_array() || obj->empty())
            Fail(file_, "/objects", "a template needs a non-empty \"objects\" array");
        const Json& objects = *obj;
        entryNode_.assign(objects.size(), -1);
        // The passes must stay in this order. A field value may refer to an object or component
        // declared further down, so names, hierarchy and component types of the whole file have to
        // be known before the first value is compiled.
        for (size_t i = 0; i < objects.size(); ++i) ReadObject(objects[i], i);
        for (size_t i = 0; i < objects.size(); ++i) ReadComponentTypes(objects[i], i);
        for (size_t i = 0; i < objects.size(); ++i) ReadFields(objects[i], i);
        // Nested nodes were copied into the list with their components, so they are counted here
        // as well.
        for (auto& n : data_->nodes) data_->componentCount += n.components.size();
        return std::move(data_);
    }

    // Turns a path, read from this file's root, into a node index. Objects inside nested templates
    // can be reached too, because they are already expanded. For a component reference the node
    // must also carry the wanted type or one derived from it, so a bad reference fails at load and
    // not when an instance is built.
    int Resolve(const std::string& path, const TypeDesc* refType, const std::string& p) override {
        int node = FindPath(0, path, p);
        if (refType->kind == ValueKind::ComponentRef) {
            const NodeSpec& n = data_->nodes[static_cast<size_t>(node)];
            if (TypeRegistry::Find(refType->target)) {
                // A null transformType means the plain Transform, which has to be looked up before
                // its base chain can be compared.
                bool found = IsA(n.transformType ? n.transformType : TypeRegistry::Find(typeid(Transform)),
                                 refType->target);
                for (auto& c : n.components) found = found || IsA(c.type, refType->target);
                if (!found) {
                    const ComponentType* want = TypeRegistry::Find(refType->target);
                    Fail(file_, p, "object '" + path + "' has no " + want->name + " component");
                }
            }
        }
        return node;
    }

private:
    static void CheckKeys(const Json& j, std::initializer_list<const char*> allowed, const std::string& file,
                          const std::string& p) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || it.key() == a;
            if (!ok) Fail(file, Pointer(p, it.key()), "unknown key '" + it.key() + "'");
        }
    }

    // Node index of `path` ("." or names joined by '/') below node `from`.
    int FindPath(int from, const std::string& path, const std::string& p) {
        if (path == "." || path.empty()) return from;
        int cur = from;
        size_t start = 0;
        // "a/b" takes part "a" with the slash at 1, then part "b" from 2, where no slash is left
        // and the loop ends. The test is <= so that "a/" still runs once more with an empty part
        // and fails as not found, unless a child really has an empty name.
        while (start <= path.size()) {
            size_t slash = path.find('/', start);
            std::string part =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            int found = -1;
            for (int c : data_->nodes[static_cast<size_t>(cur)].children) {
                if (data_->nodes[static_cast<size_t>(c)].name != part) continue;
                // Siblings may share a name as long as no path goes through it. The search
                // therefore goes on after the first match, to report the clash instead of picking
                // one.
                if (found >= 0)
                    Fail(file_, p, "path '" + path + "' is ambiguous: two objects named '" + part + "'");
                found = c;
            }
            if (found < 0) Fail(file_, p, "no object '" + path + "' in the template");
            cur = found;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return cur;
    }

    // Writes just the keys that are present, so an entry that nests a template keeps that
    // template's root pose for the rest. `allowType` is false for such entries.
    void ReadPose(const Json& tj, NodeSpec& n, const std::string& p, bool allowType) {
        if (!tj.is_object())
            Fail(file_, p, std::string("expected an object, got ") + detail::JsonTypeName(tj));
        float v[4] = {0, 0, 0, 0};
        // Accepts two or three numbers. With two, z keeps the value `out` had: [3, 4] on a
        // position of (0, 0, 5) gives (3, 4, 5), and a scale of [2, 2] on a new object gives (2,
        // 2, 1).
        auto readVec = [&](const char* key, Vector3& out) {
            auto it = tj.find(key);
            if (it == tj.end()) return;
            const std::string kp = Pointer(p, key);
            if (!it->is_array() || it->size() < 2 || it->size() > 3)
                Fail(file_, kp, std::string("expected [x, y, z], got ") + detail::JsonTypeName(*it));
            v[2] = out.z;
            for (size_t k = 0; k < it->size(); ++k) {
                if (!(*it)[k].is_number())
                    Fail(file_, Pointer(kp, k),
                         std::string("expected a number, got ") + detail::JsonTypeName((*it)[k]));
                v[k] = (*it)[k].get<float>();
            }
            out = Vector3(v[0], v[1], it->size() == 3 ? v[2] : out.z);
        };
        readVec("position", n.position);
        if (tj.contains("rotation")) {
            // Starts from zero and not from the rotation in `n`, so [0, 90] means (0, 90, 0) and
            // replaces a nested root's rotation as a whole.
            Vector3 euler = Vector3::Zero();
            readVec("rotation", euler);
            n.rotation = Quaternion::Euler(euler.x, euler.y, euler.z);
        }
        readVec("scale", n.scale);
        auto ti = tj.find("type");
        if (ti != tj.end()) {
            const std::string tp = Pointer(p, "type");
            if (!allowType) Fail(file_, tp, "the transform type of a nested template is set in its own file");
            if (!ti->is_string())
                Fail(file_, tp, std::string("expected a type name, got ") + detail::JsonTypeName(*ti));
            const ComponentType* t = TypeRegistry::Find(ti->get<std::string>());
            if (!t) Fail(file_, tp, "unknown transform type '" + ti->get<std::string>() + "'");
            if (!t->isTransform) Fail(file_, tp, "'" + t->name + "' is not a transform type");
            // Checked at load so that Build can call create without testing it.
            if (!t->create) Fail(file_, tp, "transform type '" + t->name + "' cannot be created");
            // Naming the plain Transform is stored as null, the same as naming no type, so Build
            // leaves the object's own transform in place.
            n.transformType = t->cpp == std::type_index(typeid(Transform)) ? nullptr : t;
        }
    }

    // First pass for one entry: appends its node, or all nodes of the template it nests, links it
    // to its parent, then applies the entry's own name, tag, layer, active flag and pose on top.
    // For a nested entry those settings change the nested root.
    void ReadObject(const Json& o, size_t i) {
        const std::string p = Pointer("/objects", i);
        if (!o.is_object()) Fail(file_, p, std::string("expected an object, got ") + detail::JsonTypeName(o));
        // A nested entry has "overrides" in place of "components": it can change what the nested
        // template contains but adds no component to it.
        const bool nested = o.contains("template");
        if (nested)
            CheckKeys(o, {"template", "name", "tag", "layer", "active", "parent", "transform", "overrides"},
                      file_, p);
        else
            CheckKeys(o, {"name", "tag", "layer", "active", "parent", "transform", "components"}, file_, p);

        int parent = -1;
        auto pi = o.find("parent");
        if (i == 0) {
            if (pi != o.end())
                Fail(file_, Pointer(p, "parent"), "the first object is the root and has no parent");
        } else {
            if (pi == o.end()) Fail(file_, p, "every object but the first needs a \"parent\"");
            // Allowing only 0 <= parent < i rules out cycles and keeps parents before children in
            // the node list, which Build needs to find a parent that already exists.
            if (!pi->is_number_integer() || pi->get<int64_t>() < 0 ||
                pi->get<int64_t>() >= static_cast<int64_t>(i))
                Fail(file_, Pointer(p, "parent"), "\"parent\" must be the index of an earlier object");
            // "parent" counts entries of the array, while nodes are counted after expansion, hence
            // the mapping. If the parent entry nests a template, this is the root node of that
            // template.
            parent = entryNode_[static_cast<size_t>(pi->get<int64_t>())];
        }

        auto& nodes = data_->nodes;
        const int self = static_cast<int>(nodes.size());
        if (nested) {
            const Json& tj = o["template"];
            const std::string tp = Pointer(p, "template");
            if (!tj.is_string())
                Fail(file_, tp, std::string("expected a template path, got ") + detail::JsonTypeName(tj));
            std::string error;
            auto sub = std::static_pointer_cast<Template>(
                detail::LoadReferenced(tj.get<std::string>(), typeid(Template), error));
            if (!sub) Fail(file_, tp, "cannot load template '" + tj.get<std::string>() + "': " + error);
            // Written as a subtraction that cannot wrap: both branches keep nodes.size() at or
            // below the limit. With a limit of 100 and 90 nodes present, a template of 10 still
            // fits and one of 11 fails.
            if (sub->GetData().nodes.size() > Template::kMaxExpandedObjects - nodes.size())
                Fail(file_, tp,
                     "nested templates expand to more than " + std::to_string(Template::kMaxExpandedObjects) +
                         " objects (the limit of one template)");
            data_->nested.push_back(sub);
            for (const NodeSpec& src : sub->GetData().nodes) {
                // Works on a copy, so overrides read later add sets to this node and leave the
                // nested template as it was loaded.
                NodeSpec n = src;
                // Moves the nested indices to their new place. With self = 5, a nested node whose
                // parent is 2 gets parent 7, a child 3 becomes 8, and a set with refBase 0 gets 5.
                // The nested root has parent -1 and takes this entry's parent instead.
                n.parent = src.parent < 0 ? parent : src.parent + self;
                for (int& c : n.children) c += self;
                for (auto& s : n.transformSets) s.refBase += self;
                for (auto& c : n.components)
                    for (auto& s : c.sets) s.refBase += self;
                nodes.push_back(std::move(n));
            }
        } else {
            if (nodes.size() >= Template::kMaxExpandedObjects)
                Fail(file_, p,
                     "more than " + std::to_string(Template::kMaxExpandedObjects) +
                         " objects (the limit of one template)");
            NodeSpec n;
            n.parent = parent;
            n.name = "GameObject";
            nodes.push_back(std::move(n));
        }
        // Entry and node indices drift apart after a nested template: if entry 1 expands to four
        // nodes, they take 1 to 4 and entry 2 becomes node 5.
        entryNode_[i] = self;
        if (parent >= 0) nodes[static_cast<size_t>(parent)].children.push_back(self);
        if (i == 0) nodes[0].name = name_;  // the root is named after this template unless named below

        // Taken after the last push_back of this call, because growing the vector would invalidate
        // the reference.
        NodeSpec& n = nodes[static_cast<size_t>(self)];
        if (auto it = o.find("name"); it != o.end()) {
            if (!it->is_string())
                Fail(file_, Pointer(p, "name"),
                     std::string("expected a string, got ") + detail::JsonTypeName(*it));
            n.name = it->get<std::string>();
        }
        if (auto it = o.find("tag"); it != o.end()) {
            if (!it->is_string())
                Fail(file_, Pointer(p, "tag"),
                     std::string("expected a string, got ") + detail::JsonTypeName(*it));
            n.tag = it->get<std::string>();
        }
        if (auto it = o.find("layer"); it != o.end()) {
            if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 31)
                Fail(file_, Pointer(p, "layer"), "\"layer\" must be an integer from 0 to 31");
            n.layer = it->get<int>();
        }
        if (auto it = o.find("active"); it != o.end()) {
            if (!it->is_boolean())
                Fail(file_, Pointer(p, "active"),
                     std::string("expected a bool, got ") + detail::JsonTypeName(*it));
            n.active = it->get<bool>();
        }
        if (auto it = o.find("transform"); it != o.end()) ReadPose(*it, n, Pointer(p, "transform"), !nested);
    }

    // Second pass for one entry: records component types and enabled flags, leaving "fields" for
    // the third pass. Specs are appended in array order, so spec k belongs to JSON component k,
    // and ReadFields depends on that.
    void ReadComponentTypes(const Json& o, size_t i) {
        auto ci = o.find("components");
        if (ci == o.end()) return;
        const std::string p = Pointer(Pointer("/objects", i), "components");
        if (!ci->is_array())
            Fail(file_, p, std::string("expected an array, got ") + detail::JsonTypeName(*ci));
        NodeSpec& n = data_->nodes[static_cast<size_t>(entryNode_[i])];
        for (size_t k = 0; k < ci->size(); ++k) {
            const Json& c = (*ci)[k];
            const std::string cp = Pointer(p, k);
            if (!c.is_object())
                Fail(file_, cp, std::string("expected an object, got ") + detail::JsonTypeName(c));
            CheckKeys(c, {"type", "enabled", "fields"}, file_, cp);
            auto ti = c.find("type");
            if (ti == c.end() || !ti->is_string())
                Fail(file_, Pointer(cp, "type"), "a component needs a \"type\" name");
            const ComponentType* t = TypeRegistry::Find(ti->get<std::string>());
            if (!t)
                Fail(file_, Pointer(cp, "type"), "unknown component type '" + ti->get<std::string>() + "'");
            // The transform is kept out of the component list because an object has a single one,
            // which Build replaces and does not attach.
            if (t->isTransform) Fail(file_, Pointer(cp, "type"), "a transform type is set in \"transform\"");
            if (!t->create)
                Fail(file_, Pointer(cp, "type"), "component type '" + t->name + "' cannot be created");
            ComponentSpec spec;
            spec.type = t;
            if (auto ei = c.find("enabled"); ei != c.end()) {
                if (!ei->is_boolean())
                    Fail(file_, Pointer(cp, "enabled"),
                         std::string("expected a bool, got ") + detail::JsonTypeName(*ei));
                spec.enabled = ei->get<bool>();
            }
            n.components.push_back(std::move(spec));
        }
    }

    // Field values for `type` from a JSON object, or from an object's other members (`skip`).
    FieldSet ReadFieldSet(const Json& fields, const ComponentType* type, const std::string& p,
                          std::initializer_list<const char*> skip = {}) {
        if (!fields.is_object())
            Fail(file_, p, std::string("expected an object, got ") + detail::JsonTypeName(fields));
        auto values = std::make_shared<std::vector<FieldValue>>();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            bool skipped = false;
            for (const char* s : skip) skipped = skipped || it.key() == s;
            if (skipped) continue;
            const std::string fp = Pointer(p, it.key());
            const ComponentType* decl = nullptr;
            // FindField also reports which type in the base chain declares the field. It is stored
            // with the value because the field's address is taken from a pointer to that type.
            const FieldDesc* f = type->FindField(it.key(), &decl);
            if (!f) Fail(file_, fp, "unknown field '" + it.key() + "' of " + type->name);
            values->push_back({decl, f, detail::CompileValue(it.value(), f->type(), ctx_, fp)});
        }
        // refBase is 0 because Resolve returns indices into this file's own list. It changes when
        // another template nests this one.
        return FieldSet{std::move(values), 0};
    }

    // Third pass for one entry: compiles the transform's fields, the component fields and the
    // overrides. The node list no longer grows here, so node indices stay valid.
    void ReadFields(const Json& o, size_t i) {
        const std::string p = Pointer("/objects", i);
        const int self = entryNode_[i];
        auto node = [&]() -> NodeSpec& { return data_->nodes[static_cast<size_t>(self)]; };
        if (auto ti = o.find("transform"); ti != o.end() && !o.contains("template")) {
            const ComponentType* tt =
                node().transformType ? node().transformType : TypeRegistry::Find(typeid(Transform));
            // Pose and type were consumed by ReadPose. Any other key in "transform" must name a
            // field of the transform type in use, or it is an error.
            FieldSet s =
                ReadFieldSet(*ti, tt, Pointer(p, "transform"), {"type", "position", "rotation", "scale"});
            if (!s.values->empty()) node().transformSets.push_back(std::move(s));
        }
        if (auto ci = o.find("components"); ci != o.end()) {
            for (size_t k = 0; k < ci->size(); ++k) {
                auto fi = (*ci)[k].find("fields");
                if (fi == (*ci)[k].end()) continue;
                const std::string fp = Pointer(Pointer(Pointer(p, "components"), k), "fields");
                FieldSet s = ReadFieldSet(*fi, node().components[k].type, fp);
                node().components[k].sets.push_back(std::move(s));
            }
        }
        if (auto oi = o.find("overrides"); oi != o.end()) {
            const std::string op = Pointer(p, "overrides");
            if (!oi->is_array())
                Fail(file_, op, std::string("expected an array, got ") + detail::JsonTypeName(*oi));
            for (size_t k = 0; k < oi->size(); ++k) ReadOverride((*oi)[k], self, Pointer(op, k));
        }
    }

    // Applies one override inside the nested template whose root is `nestedRoot`. The object path
    // is relative to that root and defaults to it. An override may set the active flag, fields of
    // one component or transform, or both.
    void ReadOverride(const Json& ov, int nestedRoot, const std::string& p) {
        if (!ov.is_object())
            Fail(file_, p, std::string("expected an object, got ") + detail::JsonTypeName(ov));
        CheckKeys(ov, {"object", "component", "active", "fields"}, file_, p);
        std::string path = ".";
        if (auto it = ov.find("object"); it != ov.end()) {
            if (!it->is_string())
                Fail(file_, Pointer(p, "object"),
                     std::string("expected an object path, got ") + detail::JsonTypeName(*it));
            path = it->get<std::string>();
        }
        const int target = FindPath(nestedRoot, path, Pointer(p, "object"));
        NodeSpec& n = data_->nodes[static_cast<size_t>(target)];
        if (auto it = ov.find("active"); it != ov.end()) {
            if (!it->is_boolean())
                Fail(file_, Pointer(p, "active"),
                     std::string("expected a bool, got ") + detail::JsonTypeName(*it));
            n.active = it->get<bool>();
        }
        auto fi = ov.find("fields");
        auto ci = ov.find("component");
        if (fi == ov.end()) {
            if (ci != ov.end()) Fail(file_, p, "an override with a \"component\" needs \"fields\"");
            return;
        }
        if (ci == ov.end() || !ci->is_string())
            Fail(file_, Pointer(p, "component"), "an override with \"fields\" names its \"component\" type");
        const ComponentType* t = TypeRegistry::Find(ci->get<std::string>());
        if (!t)
            Fail(file_, Pointer(p, "component"), "unknown component type '" + ci->get<std::string>() + "'");
        if (t->isTransform) {
            const ComponentType* tt =
                n.transformType ? n.transformType : TypeRegistry::Find(typeid(Transform));
            if (!IsA(tt, t->cpp))
                Fail(file_, Pointer(p, "component"), "object '" + path + "' has no " + t->name);
            // Compiled against the actual transform type and not the named one, so an override
            // that names a base type can still set fields of the derived type.
            n.transformSets.push_back(ReadFieldSet(*fi, tt, Pointer(p, "fields")));
            return;
        }
        // The first component that is or derives from the named type takes the override; further
        // ones of that type on the same object are left alone.
        for (auto& c : data_->nodes[static_cast<size_t>(target)].components) {
            if (!IsA(c.type, t->cpp)) continue;
            FieldSet s = ReadFieldSet(*fi, c.type, Pointer(p, "fields"));
            // Goes after the sets copied from the nested template and therefore wins: if the
            // nested file sets a field to 5 and this one sets it to 8, the instance ends with 8.
            // References in this set use this file's indices, while the copied sets keep their
            // shifted refBase.
            c.sets.push_back(std::move(s));
            return;
        }
        Fail(file_, Pointer(p, "component"), "object '" + path + "' has no " + t->name + " component");
    }

public:
    std::string name_;

private:
    const Json& doc_;
    std::string file_;
    std::string path_;
    detail::CompileContext ctx_;
    std::unique_ptr<Template::Data> data_;
    std::vector<int> entryNode_;
};

}  // namespace

std::shared_ptr<void> detail::MakeTemplate(const Json& doc, const std::string& file,
                                           const std::string& path) {
    TemplateReader r(doc, file, path);
    // The last part of the path: "levels/Level1" gives "Level1". Without a slash rfind gives npos,
    // npos + 1 wraps to 0 and the whole path is the name. It must be set before Read, which names
    // the root after it.
    r.name_ = path.substr(path.rfind('/') + 1);
    auto t = std::make_shared<Template>(r.Read());
    t->path = path;
    t->name = r.name_;
    return t;
}

// ---------------------------------------------------------------- instantiation

namespace {

// Writes the sets into one live component. `objects` is the instance's full node table, and
// refBase says where a set's own file begins in it: a reference to node 2 in a set with refBase 5
// means objects[7].
void ApplySets(const std::vector<FieldSet>& sets, Component* c, GameObject* const* objects) {
    for (const FieldSet& s : sets) {
        detail::ApplyContext ctx{objects, s.refBase};
        // The cast yields a pointer to the class that declares the field, which may differ from
        // the Component pointer in type and address.
        for (const FieldValue& f : *s.values)
            detail::ApplyValue(f.value, f.field->Address(f.declType->cast(c)), ctx);
    }
}

// Creates an instance in the active scene. Null `position` or `rotation` keeps what the template
// gives. Returns null without a scene or after an exception.
GameObject* Build(const Template& t, Transform* parent, const Vector3* position, const Quaternion* rotation) {
    Scene* scene = Scene::Active();
    if (!scene) {
        Log::Error("Instantiate: no active scene");
        return nullptr;
    }
    const auto& nodes = t.GetData().nodes;
    std::vector<GameObject*> objects(nodes.size(), nullptr);
    std::vector<Component*> comps;
    comps.reserve(t.ComponentCount());
    GameObject* root = scene->CreateGameObject(nodes[0].name, parent);
    root->SetActive(false);  // nothing wakes before every field is set
    // Activation below can run component callbacks, which may destroy the root. The handle is
    // asked again at the end so that no stale pointer is returned.
    Ref<GameObject> rootRef(root);
    try {
        for (size_t i = 0; i < nodes.size(); ++i) {
            const NodeSpec& n = nodes[i];
            GameObject* g =
                i == 0 ? root
                       : scene->CreateGameObject(n.name, objects[static_cast<size_t>(n.parent)]->transform());
            objects[i] = g;
            g->tag = n.tag;
            g->layer = n.layer;
            // The root's own flag waits until the end, because the root has to stay inactive until
            // all values are set.
            if (i > 0 && !n.active) g->SetActive(false);
            if (n.transformType) {
                std::unique_ptr<Component> c = n.transformType->create();
                // Ownership passes from the generic pointer to the typed one. The downcast holds
                // because ReadPose accepts transform types only. The swap precedes the pose so
                // that the pose is set on the transform that stays.
                g->UseTransform(std::unique_ptr<Transform>(static_cast<Transform*>(c.release())));
            }
            Transform* tr = g->transform();
            tr->SetLocalPosition(n.position);
            tr->SetLocalRotation(n.rotation);
            tr->SetLocalScale(n.scale);
            for (const ComponentSpec& cs : n.components) {
                std::unique_ptr<Component> c = cs.type->create();
                if (!cs.enabled) c->SetEnabled(false);
                // Stored in node order, then component order, for the value loop below.
                comps.push_back(g->AttachComponent(std::move(c), cs.type->callbacks));
            }
        }
        // Runs through `comps` in the order it was filled: if node 0 has two components and node 1
        // has one, they are 0, 1 and 2. Both loops must visit nodes and components alike, or
        // values land on the wrong component.
        size_t k = 0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            const NodeSpec& n = nodes[i];
            if (!n.transformSets.empty()) ApplySets(n.transformSets, objects[i]->transform(), objects.data());
            for (const ComponentSpec& cs : n.components) ApplySets(cs.sets, comps[k++], objects.data());
        }
        // Set after the field values so that the caller's placement wins over the template's pose
        // and any transform field.
        if (position) root->transform()->SetPosition(*position);
        if (rotation) root->transform()->SetRotation(*rotation);
    } catch (const std::exception& e) {
        Log::Error(std::string("Instantiate '") + t.path + "' failed: " + e.what());
        // Destroying the root takes the children built so far with it.
        if (GameObject* r = rootRef.Get()) DestroyImmediate(r);
        return nullptr;
    }
    // A template whose root is marked inactive is returned inactive.
    if (nodes[0].active) root->SetActive(true);
    return rootRef.Get();
}

}  // namespace

GameObject* Instantiate(const Template& t, Transform* parent) {
    return Build(t, parent, nullptr, nullptr);
}

GameObject* Instantiate(const std::shared_ptr<Template>& t, Transform* parent) {
    if (!t) {
        Log::Error("Instantiate: the template is null");
        return nullptr;
    }
    return Build(*t, parent, nullptr, nullptr);
}

// The given position and rotation replace the root's own, also when there is a parent; the scale
// still comes from the template.
GameObject* Instantiate(const std::shared_ptr<Template>& t, const Vector3& position,
                        const Quaternion& rotation, Transform* parent) {
    if (!t) {
        Log::Error("Instantiate: the template is null");
        return nullptr;
    }
    return Build(*t, parent, &position, &rotation);
}

// ---------------------------------------------------------------- cloning live objects

namespace {

// Copies a live object with its subtree. Unlike Build it reads the values from the original's
// registered fields, and it keeps a map from old to new objects so that references within the tree
// can be moved to the copy.
GameObject* Clone(GameObject* original, Transform* parent, const Vector3* position,
                  const Quaternion* rotation) {
    if (!original) {
        Log::Error("Instantiate: the original is null");
        return nullptr;
    }
    Scene* scene = Scene::Active();
    if (!scene) {
        Log::Error("Instantiate: no active scene");
        return nullptr;
    }
    // Check everything before creating anything.
    std::vector<GameObject*> tree;
    // The list is complete before the copy exists, so cloning to a parent inside the original's
    // own subtree does not pick up the new objects. The code below needs the original first and
    // parents ahead of their children.
    original->VisitSubtree(true, [&](GameObject* g) {
        tree.push_back(g);
        return true;
    });
    for (GameObject* g : tree)
        for (auto& c : g->Components()) {
            const ComponentType* t = TypeRegistry::Of(c.get());
            // A plain Transform needs no registered type, since a new object already has one and
            // its pose is copied directly.
            const bool plainTransform = c.get() == g->transform() && typeid(*c) == typeid(Transform);
            if (plainTransform) continue;
            if (!t || !t->create) {
                Log::Error("Instantiate: cannot clone '" + g->transform()->HierarchyPath() +
                           "': component type " + detail::Demangle(typeid(*c).name()) +
                           " is not registered or cannot be created");
                return nullptr;
            }
        }

    // Original to copy, for objects, transforms and components alike, as a field may refer to any
    // of these.
    std::unordered_map<const Object*, Object*> remap;
    std::vector<GameObject*> copies(tree.size());
    std::unordered_map<const GameObject*, size_t> index;
    for (size_t i = 0; i < tree.size(); ++i) index[tree[i]] = i;

    GameObject* root = scene->CreateGameObject(original->name, parent);
    root->SetActive(false);
    Ref<GameObject> rootRef(root);
    try {
        for (size_t i = 0; i < tree.size(); ++i) {
            GameObject* src = tree[i];
            GameObject* g =
                i == 0 ? root
                       : scene->CreateGameObject(src->name, copies[index[src->ParentObject()]]->transform());
            copies[i] = g;
            g->tag = src->tag;
            g->layer = src->layer;
            if (i > 0 && !src->ActiveSelf()) g->SetActive(false);
            Transform* st = src->transform();
            if (typeid(*st) != typeid(Transform)) {
                // The check above has already established that this type is registered and can be
                // created.
                std::unique_ptr<Component> c = TypeRegistry::Of(st)->create();
                g->UseTransform(std::unique_ptr<Transform>(static_cast<Transform*>(c.release())));
            }
            g->transform()->SetLocalPosition(st->LocalPosition());
            g->transform()->SetLocalRotation(st->LocalRotation());
            g->transform()->SetLocalScale(st->LocalScale());
            remap[src] = g;
            remap[st] = g->transform();
            // Starts at 1 because slot 0 is the transform, handled above. Attaching in the
            // original order keeps slot k of the copy matched to slot k of the original.
            for (size_t k = 1; k < src->Components().size(); ++k) {
                Component* sc = src->Components()[k].get();
                const ComponentType* t = TypeRegistry::Of(sc);
                std::unique_ptr<Component> c = t->create();
                if (!sc->Enabled()) c->SetEnabled(false);
                remap[sc] = g->AttachComponent(std::move(c), t->callbacks);
            }
        }
        // A separate loop, because copying a reference needs the finished map: a field of the
        // first object may point to a component of the last.
        for (size_t i = 0; i < tree.size(); ++i) {
            const auto& from = tree[i]->Components();
            const auto& to = copies[i]->Components();
            for (size_t k = 0; k < from.size(); ++k) {
                const ComponentType* t = TypeRegistry::Of(from[k].get());
                // Skips a plain Transform that has no registered type, the one case the check
                // above lets through.
                if (!t) continue;
                for (auto& [decl, f] : t->AllFields())
                    detail::CopyValue(f->type(), f->Address(decl->cast(from[k].get())),
                                      f->Address(decl->cast(to[k].get())), remap);
            }
        }
        // After the field copy, which would otherwise be able to overwrite the placement asked
        // for.
        if (position) root->transform()->SetPosition(*position);
        if (rotation) root->transform()->SetRotation(*rotation);
    } catch (const std::exception& e) {
        Log::Error("Instantiate: cloning '" + original->name + "' failed: " + e.what());
        if (GameObject* r = rootRef.Get()) DestroyImmediate(r);
        return nullptr;
    }
    // The copy takes over the original's own active flag, again as the last step, once all fields
    // hold their values.
    if (original->ActiveSelf()) root->SetActive(true);
    return rootRef.Get();
}

}  // namespace

GameObject* Instantiate(GameObject* original, Transform* parent) {
    return Clone(original, parent, nullptr, nullptr);
}

GameObject* Instantiate(GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return Clone(original, parent, &position, &rotation);
}

}  // namespace engine

// Templates load through the same loader table as every other asset.
namespace {
// Registered by the initializer of a namespace-scope constant, so no code has to call it. The
// constant itself carries no information.
[[maybe_unused]] const bool g_templateLoader = [] {
    engine::AssetLoader l;
    l.type = std::type_index(typeid(engine::Template));
    l.kind = "template";
    l.extensions = {".json"};
    // Hands the path on to Resources, so templates loaded through the table share its cache.
    // Passing `error` returns the reason to the caller, where a null would have it logged.
    l.load = [](const std::string&, const std::string& path,
                std::string& error) -> std::shared_ptr<engine::Asset> {
        return engine::Resources::Load<engine::Template>(path, &error);
    };
    engine::AssetLoaders::Register(std::move(l));
    return true;
}();
}  // namespace
