/*
 * Turns the JSON text of a sound table into SoundDef and SoundEventDef rows and reports what does
 * not fit as lines of text. ParseSoundTable reads the sounds before the events, because an event
 * may only name a sound that was accepted. Fields are fetched through a Reader, which on a bad
 * value adds an error and hands back a default, so a single pass can report several problems. A
 * row is kept only if the error list did not grow while it was read.
 */
#include "platform/audio/SoundTable.h"

#include <nlohmann/json.hpp>

#include <set>

namespace engine {

namespace {

using Json = nlohmann::json;

// Refers to the caller's label and error list instead of copying them, so it must not outlive the
// ParseSoundTable call that made it.
struct Reader {
    const std::string& label;
    std::vector<std::string>& errors;
    bool ok = true;

    void Fail(const std::string& field, const std::string& what) {
        errors.push_back(label + ": " + field + ": " + what);
        ok = false;
    }
    // Catches misspelt keys: without this check "volum" would pass unnoticed and the volume would
    // fall back to its default.
    void Known(const Json& obj, const std::string& path, std::initializer_list<const char*> keys) {
        std::set<std::string> allowed(keys.begin(), keys.end());
        for (auto it = obj.begin(); it != obj.end(); ++it)
            if (!allowed.count(it.key())) Fail(path + "." + it.key(), "unknown field");
    }
    // A missing key gives def without an error. Both bounds are inclusive and are compared as
    // double, before rounding to float: 4.00000001 is refused for a limit of 4, though as a float
    // it would be exactly 4.
    float Number(const Json& obj, const std::string& path, const char* key, float def, float lo, float hi) {
        // Must come first: operator[] on a const Json requires that the key exists.
        if (!obj.contains(key)) return def;
        const Json& v = obj[key];
        if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi) {
            Fail(path + "." + key, "expected a number from " + Num(lo) + " to " + Num(hi));
            return def;
        }
        return v.get<float>();
    }
    bool Bool(const Json& obj, const std::string& path, const char* key, bool def) {
        if (!obj.contains(key)) return def;
        if (!obj[key].is_boolean()) {
            Fail(path + "." + key, "expected true or false");
            return def;
        }
        return obj[key].get<bool>();
    }
    // An absent key and a value of the wrong type both give "", but only the second adds an error.
    std::string Text(const Json& obj, const std::string& path, const char* key) {
        if (!obj.contains(key)) return "";
        if (!obj[key].is_string()) {
            Fail(path + "." + key, "expected a text");
            return "";
        }
        return obj[key].get<std::string>();
    }
    // std::to_string writes six decimals, so 0.04 comes as "0.040000" and is cut to "0.04". For 10
    // the cut stops at the point, giving "10.", and the point is then dropped; the zero of the 10
    // survives.
    static std::string Num(float f) {
        std::string s = std::to_string(f);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
};

}  // namespace

void ParseSoundTable(const std::string& text, const std::string& label, const ClipLoader& loadClip,
                     SoundTable& out, std::vector<std::string>& errors) {
    // With exceptions switched off, malformed text gives a discarded value instead of throwing.
    Json root = Json::parse(text, nullptr, false);
    Reader rd{label, errors};
    if (root.is_discarded() || !root.is_object()) {
        rd.Fail("(file)", "expected a JSON object with \"sounds\" and \"events\"");
        return;
    }
    rd.Known(root, "(file)", {"sounds", "events"});

    // Accepted sounds only. If "pop" is dropped for a bad volume, an event that plays "pop" is
    // reported and dropped too.
    std::set<std::string> names;
    if (root.contains("sounds")) {
        if (!root["sounds"].is_object()) rd.Fail("sounds", "expected an object of sounds by name");
        else
            for (auto it = root["sounds"].begin(); it != root["sounds"].end(); ++it) {
                const std::string path = "sounds." + it.key();
                const Json& s = it.value();
                if (!s.is_object()) {
                    rd.Fail(path, "expected an object");
                    continue;
                }
                // The list may already hold lines from the caller or from earlier rows, so the row
                // is judged by growth and not by emptiness.
                const size_t before = errors.size();
                rd.Known(s, path, {"file", "bus", "volume", "voices", "cooldown", "loop", "duck"});
                SoundDef def;
                def.name = it.key();
                const std::string bus = rd.Text(s, path, "bus");
                if (bus == "music") def.bus = AudioBus::Music;
                else if (!bus.empty() && bus != "effects") rd.Fail(path + ".bus", "expected \"effects\" or \"music\" (not \"" + bus + "\")");
                def.volume = rd.Number(s, path, "volume", 1.0f, 0.0f, 4.0f);
                // The range is checked before the cast drops the fraction: 2.7 becomes 2, and the
                // result is at least 1.
                def.voices = (int)rd.Number(s, path, "voices", 4, 1, AudioMixer::kMaxVoices);
                def.cooldown = rd.Number(s, path, "cooldown", 0.04f, 0.0f, 10.0f);
                // The default follows the bus, so the bus has to be read first: music loops unless
                // the table says otherwise.
                def.loop = rd.Bool(s, path, "loop", def.bus == AudioBus::Music);
                def.duck = rd.Bool(s, path, "duck", false);
                const std::string file = rd.Text(s, path, "file");
                if (file.empty()) rd.Fail(path + ".file", "expected the resource path of an OGG file");
                else {
                    // The clip is loaded even when the row already has an error, so a bad file
                    // shows up in the same pass.
                    auto clip = std::make_shared<AudioClip>();
                    std::string err;
                    if (!loadClip(file, *clip, err)) rd.Fail(path + ".file", err);
                    else def.clip = std::move(clip);
                }
                if (errors.size() != before) continue;
                names.insert(def.name);
                // Rows are appended in key order, not file order, because nlohmann::json keeps
                // object keys sorted; whatever the table already held stays.
                out.sounds.push_back(std::move(def));
            }
    }
    if (root.contains("events")) {
        if (!root["events"].is_object()) rd.Fail("events", "expected an object of events by name");
        else
            for (auto it = root["events"].begin(); it != root["events"].end(); ++it) {
                const std::string path = "events." + it.key();
                const Json& e = it.value();
                if (!e.is_object()) {
                    rd.Fail(path, "expected an object");
                    continue;
                }
                const size_t before = errors.size();
                rd.Known(e, path, {"sound", "volume", "pitch", "vibrate", "music"});
                SoundEventDef def;
                def.name = it.key();
                def.sound = rd.Text(e, path, "sound");
                // An event may leave out its sound, for instance to only vibrate or switch the
                // music.
                if (!def.sound.empty() && !names.count(def.sound))
                    rd.Fail(path + ".sound", "no sound named \"" + def.sound + "\" in sounds");
                def.volume = rd.Number(e, path, "volume", 1.0f, 0.0f, 4.0f);
                def.vibrateMs = (int)rd.Number(e, path, "vibrate", 0, 0, 1000);
                def.music = rd.Text(e, path, "music");
                if (!def.music.empty() && def.music != "-" && !names.count(def.music))
                    rd.Fail(path + ".music", "no sound named \"" + def.music + "\" in sounds");
                // Without a "pitch" object the rule keeps its zeros.
                if (e.contains("pitch")) {
                    const Json& p = e["pitch"];
                    if (!p.is_object()) rd.Fail(path + ".pitch", "expected an object with semitones, step and random");
                    else {
                        rd.Known(p, path + ".pitch", {"semitones", "step", "random"});
                        def.pitch.semitones = rd.Number(p, path + ".pitch", "semitones", 0, -24, 24);
                        def.pitch.step = rd.Number(p, path + ".pitch", "step", 0, -12, 12);
                        def.pitch.random = rd.Number(p, path + ".pitch", "random", 0, 0, 12);
                    }
                }
                if (errors.size() == before) out.events.push_back(std::move(def));
            }
    }
}

}  // namespace engine
