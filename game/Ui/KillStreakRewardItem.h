#pragma once

// The "+N" coin label of the kill-streak widget; pooled by the widget.
#include "engine/ui/Text.h"

namespace Korvane::Ui {

class KillStreakRewardItem : public engine::Component {
public:
    engine::Ref<engine::Text> amountText;

    // The label reads "+" and the amount.
    void SetAmount(int amount);
};

}  // namespace Korvane::Ui
