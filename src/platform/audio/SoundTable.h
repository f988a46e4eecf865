// The sound table (Resources/Audio/SoundTable.json): the sounds by name (file, bus, volume, voice
// limit, cooldown, loop, ducking) and the events the game raises, each bound to a sound with its
// volume and pitch rule, a vibration pulse and a change of music.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioMixer.h"

namespace engine {

// Pitch in semitones: base + step * the event's value (a merge's new level) + a random offset in
// [-random, random].
struct PitchRule {
    float semitones = 0;
    float step = 0;
    float random = 0;
};

struct SoundEventDef {
    std::string name;
    std::string sound;  // empty: no sound
    float volume = 1.0f;
    PitchRule pitch;
    int vibrateMs = 0;  // a pulse of this length where vibration is on and a device has it
    std::string music;  // switches the music to this sound; "-" stops it; empty leaves it
};

struct SoundTable {
    std::vector<SoundDef> sounds;  // clips loaded
    std::vector<SoundEventDef> events;
};

// Reads the table from JSON text. `label` names the file in messages; `loadClip` decodes the clip
// of a resource path (false with a reason). Every problem is one line in `errors` naming the file
// and the field; the rows without problems are kept.
using ClipLoader = std::function<bool(const std::string& resourcePath, AudioClip& out, std::string& error)>;
void ParseSoundTable(const std::string& text, const std::string& label, const ClipLoader& loadClip,
                     SoundTable& out, std::vector<std::string>& errors);

}  // namespace engine
