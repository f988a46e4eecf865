// Easing functions of the tweening library: t in [0, 1] -> eased progress (0 -> 0, 1 -> 1).
#pragma once

#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
    Unset,  // takes the library default (OutQuad for tweens, Linear for sequences)
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

constexpr Ease kDefaultEase = Ease::OutQuad;

// Eased progress; exact at 0 and 1 for every ease.
float EaseEval(Ease e, float t);

}  // namespace engine
