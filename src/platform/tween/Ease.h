// Easing functions of the tweening library: t in [0, 1] -> eased progress (0 -> 0, 1 -> 1).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace engine {

// Turns linear progress into eased progress with pure functions that share no state. EaseEval
// takes an ease known only at run time, pins the ends and switches to the matching EaseCurve
// instantiation, whose if constexpr chain keeps a single formula. A loop that knows its ease can
// call EaseCurve directly, but must then handle t at or beyond 0 and 1 itself. A new ease needs an
// enumerator, a branch in EaseCurve and a case in EaseEval; if either of the last two is left out,
// the curve falls back to linear.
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

// Must agree with the branch in EaseCurve that handles Unset, which has the OutQuad formula
// written in and does not read this constant.
constexpr Ease kDefaultEase = Ease::OutQuad;
// Counts Unset too: InOutBounce is 31, so this is 32. It holds only while InOutBounce stays the
// last enumerator.
constexpr size_t kEaseCount = (size_t)Ease::InOutBounce + 1;

namespace ease_detail {

inline constexpr float kPi = 3.14159265358979323846f;
// Sets how far the Back curves overshoot. InBack is negative until t = 1.70158 / 2.70158, about
// 0.63, and dips to about -0.1 near t = 0.42; OutBack mirrors this above 1.
inline constexpr float kBack = 1.70158f;

// Four parabolas of equal steepness, each shifted to its own centre and raised so that neighbours
// meet at height 1. As n is d squared, the first reaches 1 at t = 1/d; the second, 0.5/d from its
// centre there, gives 0.25 + 0.75 = 1. Changing one constant alone makes the curve jump at a
// joint.
inline float OutBounce(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    // The last arc ends exactly at the goal: at t = 1 the shifted t is 0.125/d, which gives
    // 0.015625 + 0.984375 = 1.
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace ease_detail

// The curve of one ease for t strictly between 0 and 1 (no clamping), for loops that know their
// ease up front.
template <Ease E>
inline float EaseCurve(float t) {
    using namespace ease_detail;
    // The InOut forms use one formula per half, and both must give 0.5 in the middle. For
    // InOutQuad at t = 0.5, the first gives 2 * 0.25 = 0.5 and the second -1 + 3 * 0.5 = 0.5.
    if constexpr (E == Ease::Linear) return t;
    else if constexpr (E == Ease::InSine) return 1.0f - std::cos(t * kPi * 0.5f);
    else if constexpr (E == Ease::OutSine) return std::sin(t * kPi * 0.5f);
    else if constexpr (E == Ease::InOutSine) return -0.5f * (std::cos(kPi * t) - 1.0f);
    else if constexpr (E == Ease::InQuad) return t * t;
    else if constexpr (E == Ease::Unset || E == Ease::OutQuad) return t * (2.0f - t);
    else if constexpr (E == Ease::InOutQuad) return t < 0.5f ? 2.0f * t * t : -1.0f + (4.0f - 2.0f * t) * t;
    else if constexpr (E == Ease::InCubic) return t * t * t;
    else if constexpr (E == Ease::OutCubic) { float u = t - 1.0f; return u * u * u + 1.0f; }
    else if constexpr (E == Ease::InOutCubic) return t < 0.5f ? 4.0f * t * t * t : 1.0f + 4.0f * (t - 1.0f) * (t - 1.0f) * (t - 1.0f);
    else if constexpr (E == Ease::InQuart) return t * t * t * t;
    else if constexpr (E == Ease::OutQuart) { float u = t - 1.0f; return 1.0f - u * u * u * u; }
    else if constexpr (E == Ease::InOutQuart) { if (t < 0.5f) return 8.0f * t * t * t * t; float u = t - 1.0f; return 1.0f - 8.0f * u * u * u * u; }
    else if constexpr (E == Ease::InQuint) return t * t * t * t * t;
    else if constexpr (E == Ease::OutQuint) { float u = t - 1.0f; return 1.0f + u * u * u * u * u; }
    else if constexpr (E == Ease::InOutQuint) { if (t < 0.5f) return 16.0f * t * t * t * t * t; float u = t - 1.0f; return 1.0f + 16.0f * u * u * u * u * u; }
    else if constexpr (E == Ease::InExpo) return std::pow(2.0f, 10.0f * (t - 1.0f));
    else if constexpr (E == Ease::OutExpo) return 1.0f - std::pow(2.0f, -10.0f * t);
    else if constexpr (E == Ease::InOutExpo)
        return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f) : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
    else if constexpr (E == Ease::InCirc) return 1.0f - std::sqrt(1.0f - t * t);
    else if constexpr (E == Ease::OutCirc) { float u = t - 1.0f; return std::sqrt(1.0f - u * u); }
    else if constexpr (E == Ease::InOutCirc)
        return t < 0.5f ? 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t)) : 0.5f * (std::sqrt(1.0f - (2.0f * t - 2.0f) * (2.0f * t - 2.0f)) + 1.0f);
    else if constexpr (E == Ease::InBack) return t * t * ((kBack + 1.0f) * t - kBack);
    else if constexpr (E == Ease::OutBack) { float u = t - 1.0f; return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f; }
    else if constexpr (E == Ease::InOutBack) {
        // Each half is scaled to half height, which would halve the overshoot as well. The larger
        // factor, about 2.595, brings it back to roughly 0.1.
        const float s = kBack * 1.525f;
        // Stretches the first half to u in 0..1 and halves the result. At t = 0.25, u is 0.5 and
        // the value about -0.1.
        if (t < 0.5f) { float u = 2.0f * t; return 0.5f * (u * u * ((s + 1.0f) * u - s)); }
        // Here u runs from -1 to 0. At t = 0.5 the bracket below is -(s + 1) + s + 2 = 1, so this
        // half starts at 0.5, where the first one ends.
        float u = 2.0f * t - 2.0f;
        return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
    }
    else if constexpr (E == Ease::InElastic) return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * (2.0f * kPi / 3.0f));
    else if constexpr (E == Ease::OutElastic) return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
    else if constexpr (E == Ease::InOutElastic) {
        // One full sine wave per 4.5 units of 20t, which is 0.225 of the whole duration.
        const float c = 2.0f * kPi / 4.5f;
        // The offset 11.125 makes the halves join: at t = 0.5 the sine argument is -1.125 * c =
        // -pi/2, so the first half gives 0.5 and the second -0.5 + 1 = 0.5.
        return t < 0.5f ? -0.5f * std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c)
                        : 0.5f * std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c) + 1.0f;
    }
    else if constexpr (E == Ease::InBounce) return 1.0f - OutBounce(1.0f - t);
    else if constexpr (E == Ease::OutBounce) return OutBounce(t);
    else if constexpr (E == Ease::InOutBounce) return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t)) : 0.5f * (1.0f + OutBounce(2.0f * t - 1.0f));
    else return t;
}

// Eased progress; exact at 0 and 1 for every ease. Inline, so loops over many tweens evaluate it
// without a call.
inline float EaseEval(Ease e, float t) {
    // Some formulas miss their ends: InExpo gives 2^-10, about 0.001, at t = 0. The early returns
    // also keep the Circ square roots from going negative outside the range. A NaN passes both
    // tests and comes out as NaN.
    if (t <= 0.0f) return 0.0f;
    // A step that overshoots the duration still lands on exactly 1, so the tweened value ends on
    // its end value.
    if (t >= 1.0f) return 1.0f;
    switch (e) {
        // Eases like OutQuad, so 0.5 gives 0.75. The linear default of sequences is not known
        // here; SetEase stores it in place of Unset.
        case Ease::Unset: return EaseCurve<Ease::Unset>(t);
        case Ease::Linear: return EaseCurve<Ease::Linear>(t);
        case Ease::InSine: return EaseCurve<Ease::InSine>(t);
        case Ease::OutSine: return EaseCurve<Ease::OutSine>(t);
        case Ease::InOutSine: return EaseCurve<Ease::InOutSine>(t);
        case Ease::InQuad: return EaseCurve<Ease::InQuad>(t);
        case Ease::OutQuad: return EaseCurve<Ease::OutQuad>(t);
        case Ease::InOutQuad: return EaseCurve<Ease::InOutQuad>(t);
        case Ease::InCubic: return EaseCurve<Ease::InCubic>(t);
        case Ease::OutCubic: return EaseCurve<Ease::OutCubic>(t);
        case Ease::InOutCubic: return EaseCurve<Ease::InOutCubic>(t);
        case Ease::InQuart: return EaseCurve<Ease::InQuart>(t);
        case Ease::OutQuart: return EaseCurve<Ease::OutQuart>(t);
        case Ease::InOutQuart: return EaseCurve<Ease::InOutQuart>(t);
        case Ease::InQuint: return EaseCurve<Ease::InQuint>(t);
        case Ease::OutQuint: return EaseCurve<Ease::OutQuint>(t);
        case Ease::InOutQuint: return EaseCurve<Ease::InOutQuint>(t);
        case Ease::InExpo: return EaseCurve<Ease::InExpo>(t);
        case Ease::OutExpo: return EaseCurve<Ease::OutExpo>(t);
        case Ease::InOutExpo: return EaseCurve<Ease::InOutExpo>(t);
        case Ease::InCirc: return EaseCurve<Ease::InCirc>(t);
        case Ease::OutCirc: return EaseCurve<Ease::OutCirc>(t);
        case Ease::InOutCirc: return EaseCurve<Ease::InOutCirc>(t);
        case Ease::InBack: return EaseCurve<Ease::InBack>(t);
        case Ease::OutBack: return EaseCurve<Ease::OutBack>(t);
        case Ease::InOutBack: return EaseCurve<Ease::InOutBack>(t);
        case Ease::InElastic: return EaseCurve<Ease::InElastic>(t);
        case Ease::OutElastic: return EaseCurve<Ease::OutElastic>(t);
        case Ease::InOutElastic: return EaseCurve<Ease::InOutElastic>(t);
        case Ease::InBounce: return EaseCurve<Ease::InBounce>(t);
        case Ease::OutBounce: return EaseCurve<Ease::OutBounce>(t);
        case Ease::InOutBounce: return EaseCurve<Ease::InOutBounce>(t);
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return t;
}

}  // namespace engine
