/*
 * Writes a reward amount into a text label, so 5 reads "+5"; with no label assigned the call does
 * nothing.
 */
#include "game/Ui/KillStreakRewardItem.h"

#include <string>

#include "engine/core/TypeRegistry.h"

namespace Korvane::Ui {

void KillStreakRewardItem::SetAmount(int amount) {
    if (engine::Text* t = amountText.Get()) t->text = "+" + std::to_string(amount);
}

}  // namespace Korvane::Ui

REGISTER_COMPONENT(Korvane::Ui::KillStreakRewardItem) {
    t.Base<engine::Component>();
    t.Field("amountText", &Korvane::Ui::KillStreakRewardItem::amountText);
}
