/*
 * Moves a pair of weapons between two sets of mounts by changing their parents. MountToHands and
 * MountToBack share Mount for the move and isOnHand for the state, so asking for the current place
 * again does nothing.
 */
#include "game/Weapons/WeaponMountManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace Korvane::Weapons {

void WeaponMountManager::Awake() {
    // Read once on waking; a weapon assigned later is not picked up.
    if (leftWeapon) leftWeaponTrans = leftWeapon->transform();
    if (rightWeapon) rightWeaponTrans = rightWeapon->transform();
}

void WeaponMountManager::Mount(engine::Transform* weapon, engine::Transform* mount) {
    // A side without a weapon or mount is skipped, and the other side still moves.
    if (!weapon || !mount) return;
    weapon->SetParent(mount, false);
    // The local pose is relative to the parent, so it is reset after the new parent is set; the
    // weapon then sits exactly on the mount.
    weapon->SetLocalPosition(ZeroPos);
    weapon->SetLocalRotation(IdentityRot);
}

void WeaponMountManager::MountToHands() {
    if (isOnHand) return;
    Mount(leftWeaponTrans.Get(), leftHandMount.Get());
    Mount(rightWeaponTrans.Get(), rightHandMount.Get());
    isOnHand = true;
}

void WeaponMountManager::MountToBack() {
    if (!isOnHand) return;
    Mount(leftWeaponTrans.Get(), leftBackMount.Get());
    Mount(rightWeaponTrans.Get(), rightBackMount.Get());
    isOnHand = false;
}

}  // namespace Korvane::Weapons

REGISTER_COMPONENT(Korvane::Weapons::WeaponMountManager) {
    using W = Korvane::Weapons::WeaponMountManager;
    t.Base<engine::Component>();
    t.Field("leftWeapon", &W::leftWeapon);
    t.Field("rightWeapon", &W::rightWeapon);
    t.Field("leftHandMount", &W::leftHandMount);
    t.Field("rightHandMount", &W::rightHandMount);
    t.Field("leftBackMount", &W::leftBackMount);
    t.Field("rightBackMount", &W::rightBackMount);
}
