// One named colour animation of the overlay material: keys reached one after another.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Reflection.h"

namespace Scripts::TamskGameKit::Tools {

struct AnimationData {
    std::string name;
    std::vector<engine::Color> colors;
    std::vector<float> frames;  // seconds to reach each key from the one before
    int loop = 0;               // -1 endless; 0 and 1 once; n times

    static void Reflect(engine::Type<AnimationData>& t) {
        t.field("name", &AnimationData::name)
            .field("colors", &AnimationData::colors)
            .field("frames", &AnimationData::frames)
            .field("loop", &AnimationData::loop);
    }
};

}  // namespace Scripts::TamskGameKit::Tools
