/*
 * Keeps each transform's position, rotation and scale relative to its parent and derives world
 * values by recursing up the parent chain. World setters go the other way, converting the target
 * into the parent's space before storing it. Reparenting and reordering edit the sibling lists,
 * which belong to the parent or, for roots, to the scene, and then tell the scene that the
 * hierarchy changed. Alongside this, file-wide watch keys and a structure counter let observers
 * notice structural changes around transforms that carry a key.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Watch.h"

namespace engine {

namespace {
Vector3 Mul(const Vector3& a, const Vector3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
// A zero scale inverts to 0 instead of infinity, so a flattened axis comes back as 0 from the
// inverse conversions.
float SafeInv(float v) {
    return v == 0.f ? 0.f : 1.f / v;
}
Vector3 Inv(const Vector3& v) {
    return {SafeInv(v.x), SafeInv(v.y), SafeInv(v.z)};
}
}  // namespace

// Scales, rotates, then offsets, and hands the result to the parent. With scale 2, no rotation and
// local position x = 1, a point at x = 3 lands at x = 7 in the parent's space.
Vector3 Transform::TransformPoint(const Vector3& p) const {
    Vector3 local = localPosition_ + localRotation_ * Mul(localScale_, p);
    return parent_ ? parent_->TransformPoint(local) : local;
}

// Undoes TransformPoint in the opposite order: the outermost ancestor is undone first, then
// offset, rotation and scale here. In the example above, (7 - 1) / 2 gives back 3.
Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    Vector3 q = parent_ ? parent_->InverseTransformPoint(p) : p;
    return Mul(Inv(localScale_), localRotation_.Inverse() * (q - localPosition_));
}

Vector3 Transform::TransformVector(const Vector3& v) const {
    Vector3 local = localRotation_ * Mul(localScale_, v);
    return parent_ ? parent_->TransformVector(local) : local;
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    Vector3 q = parent_ ? parent_->InverseTransformVector(v) : v;
    return Mul(Inv(localScale_), localRotation_.Inverse() * q);
}

Vector3 Transform::Position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

uint64_t Transform::latestStamp_ = 0;

namespace {
// Keys handed out and not released; there are few (one per UI).
std::vector<uint32_t>& LiveKeys() noexcept {
    static auto* keys = new std::vector<uint32_t>();  // outlives every transform
    return *keys;
}
uint32_t g_lastKey = 0;
uint64_t g_structureVersion = 0;
}  // namespace

std::vector<Transform*>& Transform::NotedList() noexcept {
    static auto* list = new std::vector<Transform*>();  // outlives every transform
    return *list;
}

bool Transform::KeyLive(uint32_t key) noexcept {
    for (uint32_t k : LiveKeys())
        if (k == key) return true;
    return false;
}

uint32_t Transform::NewWatchKey() {
    // Key 0 means "not watched", so the counter steps over it when it wraps.
    if (++g_lastKey == 0) ++g_lastKey;
    LiveKeys().push_back(g_lastKey);
    return g_lastKey;
}

void Transform::ReleaseWatchKey(uint32_t key) {
    auto& keys = LiveKeys();
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
    // Its transforms stop telling of structure changes.
    ++g_structureVersion;
}

void Transform::Note() noexcept {
    noted_ = true;
    NotedList().push_back(this);
}

// Null is accepted, so callers can pass a missing parent. A transform whose key is 0 leaves the
// counter alone.
void watch::NoteStructure(const Transform* t) noexcept {
    if (t && t->WatchKey() != 0) ++g_structureVersion;
}

uint64_t watch::StructureVersion() noexcept {
    return g_structureVersion;
}

// A nonzero key is not enough here: it must also still be among the live keys.
bool watch::Watched(const Transform* t) noexcept {
    if (!t || t->WatchKey() == 0) return false;
    for (uint32_t k : LiveKeys())
        if (k == t->WatchKey()) return true;
    return false;
}

// The noted list holds raw pointers, so a noted transform has to take itself out before it goes
// away. Erasing by value removes repeated entries too.
Transform::~Transform() {
    if (!noted_) return;
    auto& list = NotedList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Transform::SetPosition(const Vector3& p) {
    Assign(localPosition_, parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::Rotation() const {
    return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    Assign(localRotation_, parent_ ? (parent_->Rotation().Inverse() * q).Normalized() : q);
}

// Multiplies scales axis by axis and ignores rotation, so it cannot express the skew that a
// rotated child under an unevenly scaled parent gets; LocalToWorldMatrix does carry it.
Vector3 Transform::LossyScale() const {
    return parent_ ? Mul(parent_->LossyScale(), localScale_) : localScale_;
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    Matrix4x4 m = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->LocalToWorldMatrix() * m : m;
}

void Transform::Translate(const Vector3& delta, Space space) {
    if (space == Space::World)
        SetPosition(Position() + delta);
    else
        SetPosition(Position() + TransformDirection(delta));
}

void Transform::Rotate(const Vector3& eulers, Space space) {
    Quaternion q = Quaternion::Euler(eulers);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self)
        SetLocalRotation((localRotation_ * q).Normalized());
    else
        SetRotation(q * Rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angleDeg) {
    Quaternion q = Quaternion::AngleAxis(angleDeg, axis);
    // Swings the offset from the pivot, then turns the transform by the same rotation, so it keeps
    // facing the pivot the same way.
    SetPosition(point + q * (Position() - point));
    SetRotation(q * Rotation());
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 dir = worldPoint - Position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (dir.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // A cycle would make every walk up the parent chain endless.
    if (parent == this || (parent && parent->IsChildOf(this))) {
        Log::Error("SetParent: '" + gameObject()->name +
                   "' cannot become a child of itself or its descendant");
        return;
    }
    GameObject* g = gameObject();
    Scene* scene = g->GetScene();
    watch::NoteStructure(this);
    watch::NoteStructure(parent_);
    watch::NoteStructure(parent);
    // The world pose must be read while the old parent is still linked, because it is computed
    // through parent_.
    const Vector3 wp = Position();
    const Quaternion wr = Rotation();
    const Vector3 ws = LossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else if (scene) {
        scene->RemoveRoot(this);
    }
    parent_ = parent;
    MarkChanged();
    if (scene) scene->MarkHierarchyChanged();
    if (parent_)
        parent_->children_.push_back(this);
    else if (scene)
        scene->AddRoot(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        // World scale 6 under a parent of scale 2 gives local scale 3; an axis where the parent's
        // scale is 0 gets 0.
        localScale_ = parent_ ? Mul(ws, Inv(parent_->LossyScale())) : ws;
        MarkChanged();
    }
    // A root has no parent to switch it off, so it is passed true.
    g->UpdateHierarchyActive(parent_ ? parent_->gameObject()->ActiveInHierarchy() : true);
}

Transform* Transform::Root() const noexcept {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const noexcept {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Matches one name per path piece, taking the first child that fits and never going back to try a
// sibling of the same name. Empty pieces are skipped, so "a//b" equals "a/b", while an empty path
// or "/" gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject()->name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform* parent) const noexcept {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == parent) return true;
    return false;
}

int Transform::GetSiblingIndex() const noexcept {
    const std::vector<Transform*>* sib = nullptr;
    if (parent_)
        sib = &parent_->children_;
    else if (gameObject() && gameObject()->GetScene())
        sib = &gameObject()->GetScene()->Roots();
    // Without a parent or scene there is no sibling list, and the index reads as 0.
    if (!sib) return 0;
    auto it = std::find(sib->begin(), sib->end(), this);
    return it == sib->end() ? 0 : static_cast<int>(it - sib->begin());
}

void Transform::SetSiblingIndex(int index) {
    std::vector<Transform*>* sib = nullptr;
    if (parent_)
        sib = &parent_->children_;
    else if (gameObject() && gameObject()->GetScene())
        sib = &gameObject()->GetScene()->roots_;
    if (!sib) return;
    // Removing first means the index counts positions among the remaining siblings. Moving A to 2
    // in [A, B, C] leaves [B, C] and then gives [B, C, A]; larger values clamp to the same place.
    sib->erase(std::remove(sib->begin(), sib->end(), this), sib->end());
    index = std::clamp(index, 0, static_cast<int>(sib->size()));
    sib->insert(sib->begin() + index, this);
    watch::NoteStructure(this);
    if (gameObject() && gameObject()->GetScene()) gameObject()->GetScene()->MarkHierarchyChanged();
}

void Transform::SetAsLastSibling() {
    // Relies on the clamp in SetSiblingIndex to turn a huge index into the end of the list.
    SetSiblingIndex(1 << 30);
}

void Transform::DetachChildren() {
    // Iterates over a copy because each SetParent call erases the child from children_.
    const std::vector<Transform*> kids = children_;
    for (Transform* k : kids) k->SetParent(nullptr, true);
}

std::string Transform::HierarchyPath() const {
    std::string path = gameObject() ? gameObject()->name : std::string();
    // Walks upwards and prepends each name, so the root comes first, as in "Root/Panel/Button".
    for (const Transform* t = parent_; t; t = t->parent_) path = t->gameObject()->name + "/" + path;
    return path;
}

void Transform::CopyTransformFrom(const Transform& from) {
    localPosition_ = from.localPosition_;
    localRotation_ = from.localRotation_;
    localScale_ = from.localScale_;
    parent_ = from.parent_;
    children_ = from.children_;
    MarkChanged();
}

}  // namespace engine
