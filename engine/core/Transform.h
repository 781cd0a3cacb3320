#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SameBits.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

namespace engine {

// Position, rotation and scale of a GameObject, and its place in the hierarchy.
// Left-handed: x right, y up, z forward. World values are composed from the parents on demand.
class Transform : public Component {
public:
    Transform() noexcept { MarkChanged(); }
    ~Transform() override;

    // Local pose.
    const Vector3& LocalPosition() const noexcept { return localPosition_; }
    void SetLocalPosition(const Vector3& p) noexcept { Assign(localPosition_, p); }
    const Quaternion& LocalRotation() const noexcept { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) noexcept { Assign(localRotation_, q); }
    const Vector3& LocalScale() const noexcept { return localScale_; }
    void SetLocalScale(const Vector3& s) noexcept { Assign(localScale_, s); }
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

    // Change stamps. Every change of a transform's local pose or parent gives it the next value
    // of one process-wide counter, so a world pose can only have changed when ChainStamp() (the
    // newest stamp up the parent chain) grew, and nothing anywhere moved while LatestStamp()
    // stayed the same. Caches of derived data compare stamps instead of poses.
    uint64_t ChangeStamp() const noexcept { return stamp_; }
    uint64_t ChainStamp() const noexcept {
        uint64_t s = stamp_;
        for (const Transform* t = parent_; t; t = t->parent_) s = t->stamp_ > s ? t->stamp_ : s;
        return s;
    }
    static uint64_t LatestStamp() noexcept { return latestStamp_; }

    // Watching. An observer of derived data (the UI's layout) tags the transforms it reads with a
    // key of its own (NewWatchKey) and an index. A tagged transform is put once on a process-wide
    // list at its next change: of the pose or parent, of a derived transform's fields, or whatever
    // else NoteChange is called for (the states of components on the object). TakeNoted hands the
    // observer its transforms from the list; transforms tagged with a released key are untagged.
    static uint32_t NewWatchKey();
    static void ReleaseWatchKey(uint32_t key);
    void Watch(uint32_t key, uint32_t index) noexcept {
        watchKey_ = key;
        watchIndex_ = index;
    }
    uint32_t WatchKey() const noexcept { return watchKey_; }
    uint32_t WatchIndex() const noexcept { return watchIndex_; }
    void NoteChange() noexcept {
        if (watchKey_ != 0 && !noted_) Note();
    }
    // Calls f(transform) for each noted transform tagged with `key`, taking it off the list.
    template <typename F>
    static void TakeNoted(uint32_t key, F&& f) {
        std::vector<Transform*>& list = NotedList();
        if (list.empty()) return;
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            Transform* t = list[i];
            if (t->watchKey_ == key) {
                t->noted_ = false;
                f(t);
            } else if (!KeyLive(t->watchKey_)) {
                t->noted_ = false;
                t->watchKey_ = 0;
            } else {
                list[kept++] = t;
            }
        }
        list.resize(kept);
    }

    // World pose.
    Vector3 Position() const;
    void SetPosition(const Vector3& p);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& q);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
        SetPosition(p);
        SetRotation(q);
    }
    // Product of the scales up the chain (exact for unrotated chains).
    Vector3 LossyScale() const;

    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    void SetRight(const Vector3& v) { SetRotation(Quaternion::FromToRotation(Vector3::Right(), v)); }
    void SetUp(const Vector3& v) { SetRotation(Quaternion::FromToRotation(Vector3::Up(), v)); }
    void SetForward(const Vector3& v) { SetRotation(Quaternion::LookRotation(v)); }

    // Space conversions.
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Rotation().Inverse() * d; }
    Vector3 TransformVector(const Vector3& v) const;
    Vector3 InverseTransformVector(const Vector3& v) const;
    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }

    // Motion helpers.
    enum class Space { World, Self };
    void Translate(const Vector3& delta, Space space = Space::Self);
    void Rotate(const Vector3& eulers, Space space = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angleDeg);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::Up());

    // Hierarchy.
    Transform* Parent() const noexcept { return parent_; }
    // With worldPositionStays the world pose is kept; otherwise the local pose is.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* Root() const noexcept;
    int ChildCount() const noexcept { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const noexcept;
    const std::vector<Transform*>& Children() const noexcept { return children_; }
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* parent) const noexcept;
    int GetSiblingIndex() const noexcept;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();
    // Path from the root, names joined by '/'.
    std::string HierarchyPath() const;

    // Copies the pose and hierarchy links of `from` (used when a transform type is replaced).
    virtual void CopyTransformFrom(const Transform& from);

protected:
    // For derived transforms whose own fields (anchors, sizes) change what they place.
    void MarkChanged() noexcept {
        stamp_ = ++latestStamp_;
        NoteChange();
    }
    // Writes a pose field; the stamp moves only when the bits change (writing the same value
    // again changes nothing that could be derived from it).
    template <typename T>
    void Assign(T& field, const T& value) noexcept {
        if (SameBits(field, value)) return;
        field = value;
        MarkChanged();
    }

private:
    friend class GameObject;
    friend class Scene;

    Vector3 localPosition_ = Vector3::Zero();
    Quaternion localRotation_ = Quaternion::Identity();
    Vector3 localScale_ = Vector3::One();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint64_t stamp_ = 0;
    static uint64_t latestStamp_;
    uint32_t watchKey_ = 0;
    uint32_t watchIndex_ = 0;
    bool noted_ = false;
    void Note() noexcept;
    static std::vector<Transform*>& NotedList() noexcept;
    static bool KeyLive(uint32_t key) noexcept;
};

}  // namespace engine
