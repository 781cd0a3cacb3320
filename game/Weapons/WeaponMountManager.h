/*
 * Holds the weapon and mount references set from outside, and privately the state that decides
 * whether a move is needed.
 */
#pragma once

// Moves the hero's two hand-held weapons between the hands and the back.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace Korvane::Weapons {

class WeaponMountManager : public engine::Component {
public:
    // The local pose a weapon gets on every mount, so any offset belongs in the mount itself.
    static inline const engine::Vector3 ZeroPos = engine::Vector3::Zero();
    static inline const engine::Quaternion IdentityRot = engine::Quaternion::Identity();

    engine::Ref<engine::GameObject> leftWeapon, rightWeapon;
    engine::Ref<engine::Transform> leftHandMount, rightHandMount, leftBackMount, rightBackMount;

    void MountToHands();
    void MountToBack();
    bool IsOnHand() const { return isOnHand; }

protected:
    void Awake() override;

private:
    static void Mount(engine::Transform* weapon, engine::Transform* mount);

    // The weapons are taken to start in the hands: a first MountToHands does nothing, and only
    // MountToBack moves them.
    bool isOnHand = true;
    // Filled from the weapon objects in Awake.
    engine::Ref<engine::Transform> leftWeaponTrans, rightWeaponTrans;
};

}  // namespace Korvane::Weapons
