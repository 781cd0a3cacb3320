/*
 * Declares one component through which boss code reaches two separate widgets, BossHp and
 * CountDown. Both are held as references and merely forward-declared here, so a source file that
 * calls into them needs their own headers. The private Hp and Bar accessors hand out plain
 * pointers to the two widgets.
 */
#pragma once

// The boss widget's facade: hit-point pips and the charge bar, kept upright while the boss turns.
#include "engine/core/Component.h"
#include "engine/core/math/Quaternion.h"

namespace Korvane::Ui::Boss {

class BossHp;
class CountDown;

class BossUIManager : public engine::Component {
public:
    engine::Ref<BossHp> bossHp;
    engine::Ref<CountDown> countDown;
    bool autoFindComponents = true;
    bool keepUIRotation = true;
    engine::Quaternion originalRotation;

    void ShowBossUI();
    void HideBossUI();
    void ShowBossHp();
    void HideBossHp();
    void OnBossHit();
    void ResetBossHp();
    void StartCharging(float chargeDuration);
    void StopCharging();
    void SetChargingFullAndShow();
    void ResetChargingToEmptyAndShow();
    void ShowCountDownBg();
    void HideCountDownBg();

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    void FindComponents(bool warn);
    BossHp* Hp();
    CountDown* Bar();
};

}  // namespace Korvane::Ui::Boss
