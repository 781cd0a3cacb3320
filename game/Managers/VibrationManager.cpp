/*
 * Listens for enemy deaths and vibrates the phone while its cached setting allows it. The cache is
 * read from SettingsManager once in Start and then kept current by the toggle event, so a death
 * needs no settings lookup.
 */
#include "game/Managers/VibrationManager.h"

#include "engine/core/TypeRegistry.h"
#include "game/Characters/Enemies/EnemyBase.h"
#include "game/Managers/MySDKManager.h"
#include "game/Managers/SettingsManager.h"

using Korvane::Characters::Enemies::EnemyBase;

void VibrationManager::OnEnable() {
    // Removing before adding keeps a single subscription even if the handler was already there; a
    // double one would vibrate twice per death.
    SettingsManager::OnVibrationToggled.Remove(this, &VibrationManager::OnVibrationToggled);
    SettingsManager::OnVibrationToggled.Add(this, &VibrationManager::OnVibrationToggled);
    EnemyBase::OnEnemyDeath.Remove(this, &VibrationManager::OnEnemyDeath);
    EnemyBase::OnEnemyDeath.Add(this, &VibrationManager::OnEnemyDeath);
}

void VibrationManager::OnDisable() {
    SettingsManager::OnVibrationToggled.Remove(this, &VibrationManager::OnVibrationToggled);
    EnemyBase::OnEnemyDeath.Remove(this, &VibrationManager::OnEnemyDeath);
}

void VibrationManager::Start() {
    // The event reports only later changes, so the initial value has to be fetched; without a
    // SettingsManager the field keeps its value.
    if (SettingsManager* s = SettingsManager::Instance()) isVibrationEnabled = s->IsVibrationEnabled();
}

void VibrationManager::OnVibrationToggled(bool enabled) {
    isVibrationEnabled = enabled;
}

void VibrationManager::OnEnemyDeath(engine::GameObject*) {
    if (isVibrationEnabled) MySDKManager::PhoneVibrate("60");
}

REGISTER_COMPONENT(VibrationManager) {
    t.Field("isVibrationEnabled", &VibrationManager::isVibrationEnabled);
}
