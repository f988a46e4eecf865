// Decoded sound: interleaved float samples at the file's own rate; the mixer resamples per voice.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    int sampleRate = 0;
    int channels = 0;            // 1 or 2
    std::vector<float> samples;  // frames * channels, in [-1, 1]

    int frames() const { return channels ? (int)(samples.size() / channels) : 0; }
    float seconds() const { return sampleRate ? (float)frames() / sampleRate : 0.0f; }
};

// Decodes an OGG Vorbis file held in memory; false with a reason when it is not one.
bool DecodeOgg(const std::string& bytes, AudioClip& out, std::string& error);

}  // namespace engine
