/*
 * Turns an OGG Vorbis file held in memory into float samples, writing to out only after the checks
 * have passed, so a failed call leaves it as it was.
 */
#include "platform/audio/AudioClip.h"

#include <cstdlib>

// Debian's libstb holds the decoder itself: only the declarations here.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace engine {

bool DecodeOgg(const std::string& bytes, AudioClip& out, std::string& error) {
    if (bytes.empty()) {
        error = "empty file";
        return false;
    }
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    const int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                (int)bytes.size(), &channels, &rate, &pcm);
    // The decoder returns a negative count when it fails; otherwise pcm is a malloc'd buffer that
    // has to be freed here.
    if (frames < 0 || !pcm) {
        error = "not an OGG Vorbis file";
        return false;
    }
    if (channels < 1 || channels > 2 || rate <= 0) {
        std::free(pcm);
        error = "unsupported channel count " + std::to_string(channels) + " (mono or stereo only)";
        return false;
    }
    out.sampleRate = rate;
    out.channels = channels;
    out.samples.resize((size_t)frames * channels);
    // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0.
    for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = pcm[i] / 32768.0f;
    std::free(pcm);
    return true;
}

}  // namespace engine
