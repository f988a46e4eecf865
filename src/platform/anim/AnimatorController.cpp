/*
 * Reads an animator controller from JSON into parameters, clips, states and transitions, and
 * samples the key tracks of its clips. LoadAnimatorControllerFile turns the file into JSON and
 * hands it to ParseAnimatorController, which runs a Parser over it and returns either a complete
 * controller or null with one error message. The parser replaces names with list indexes as it
 * goes, so it reads parameters and clips first, then states, then transitions, and calls Index
 * between these steps. Those indexes stay valid as long as the lists keep their order.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <sstream>

#include "platform/data/Resources.h"

namespace engine {

const char* ParameterTypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}


// ---- AnimationTrack -----------------------------------------------------------------------------

void AnimationTrack::Sample(float t, float out[4]) const {
    // Components beyond the track's width stay 0, and so does the whole result of a track without
    // keys.
    for (int i = 0; i < 4; ++i) out[i] = 0.0f;
    if (keys.empty()) return;
    const AnimationKey* k = keys.data();
    const size_t n = keys.size();
    // Times before the first key hold its value, with no extrapolation; a lone key holds for all
    // times.
    if (t <= k[0].time || n == 1) {
        for (int i = 0; i < width; ++i) out[i] = k[0].v[i];
        return;
    }
    if (t >= k[n - 1].time) {
        for (int i = 0; i < width; ++i) out[i] = k[n - 1].v[i];
        return;
    }
    // First key after t; tracks are short, a binary search keeps long ones cheap too.
    size_t hi = (size_t)(std::upper_bound(keys.begin(), keys.end(), t,
                                          [](float x, const AnimationKey& key) { return x < key.time; }) -
                         keys.begin());
    // A finite t that gets here lies after the first key and before the last, so hi is between 1
    // and n - 1 and both neighbours exist. With keys at 0, 1, 1 and 2, t = 1 gives hi = 3: the
    // later key at 1 counts, which lets a track jump at one instant.
    const AnimationKey& a = k[hi - 1];
    const AnimationKey& b = k[hi];
    // Boolean tracks hold the earlier key until the next one is reached, since a value between 0
    // and 1 has no meaning for them. The time test keeps the division below from a zero or
    // negative span.
    if (boolValues || b.time <= a.time) {
        for (int i = 0; i < width; ++i) out[i] = a.v[i];
        return;
    }
    // Keys of 10 at 1 s and 20 at 3 s give f = 0.25 at 1.5 s, so the value is 12.5.
    float f = (t - a.time) / (b.time - a.time);
    for (int i = 0; i < width; ++i) out[i] = a.v[i] + (b.v[i] - a.v[i]) * f;
}

// ---- AnimatorController ----------------------------------------------------------------------

namespace {
// Returns -1 for an unknown name; the parser tests for a negative index to report it.
int Lookup(const std::unordered_map<std::string, int>& m, const std::string& name) {
    auto it = m.find(name);
    return it == m.end() ? -1 : it->second;
}
}  // namespace

int AnimatorController::FindParameter(const std::string& name) const { return Lookup(parameterIndex_, name); }
int AnimatorController::FindState(const std::string& name) const { return Lookup(stateIndex_, name); }
int AnimatorController::FindClip(const std::string& name) const { return Lookup(clipIndex_, name); }

// Null for a state outside the list and for a state whose clip index names no clip. The pointer
// leads into the clips vector, so it must not be kept across a change to that list.
const AnimationClip* AnimatorController::ClipOf(int state) const {
    if (state < 0 || state >= (int)states.size()) return nullptr;
    int c = states[(size_t)state].clip;
    return c >= 0 && c < (int)clips.size() ? &clips[(size_t)c] : nullptr;
}

// A state without a clip counts as one second long, so callers still get a usable length.
float AnimatorController::LengthOf(int state) const {
    const AnimationClip* c = ClipOf(state);
    return c ? c->length : 1.0f;
}

// Rebuilds the name lookups from the lists as they stand. It must run again after a list changes,
// or the Find methods return stale indexes. emplace keeps the first entry of a repeated name,
// though the parser refuses repeats within a list.
void AnimatorController::Index() {
    parameterIndex_.clear();
    stateIndex_.clear();
    clipIndex_.clear();
    for (size_t i = 0; i < parameters.size(); ++i) parameterIndex_.emplace(parameters[i].name, (int)i);
    for (size_t i = 0; i < states.size(); ++i) stateIndex_.emplace(states[i].name, (int)i);
    for (size_t i = 0; i < clips.size(); ++i) clipIndex_.emplace(clips[i].name, (int)i);
}

// ---- Parser ----------------------------------------------------------------------------------

namespace {

// Walks the JSON keeping the current path; the first problem wins and is reported with file and path.
class Parser {
public:
    // Keeps a reference to the caller's error string, which must outlive the parser and be empty
    // at the start: Fail treats any text in it as an earlier problem.
    Parser(const std::string& file, std::string& error) : file_(file), error_(error) {}

    // Returns false in every case, so a check can report and leave in one statement. A clip of
    // length 0 in hero.json gives "hero.json: /clips/0/length: expected a length above 0 seconds".
    bool Fail(const std::string& what) {
        if (error_.empty()) error_ = file_ + ": " + (path_.empty() ? "/" : path_) + ": " + what;
        return false;
    }

    // Adds one segment to the path for the lifetime of a block and cuts the path back to its old
    // length on leaving, early returns included. Scopes must therefore end in reverse order of
    // creation, as locals do. In "return Fail(...)" the message is built before the scope ends, so
    // it still has the full path.
    struct Scope {
        Scope(Parser& p, const std::string& seg) : p_(p), saved_(p.path_.size()) { p.path_ += "/" + seg; }
        ~Scope() { p_.path_.resize(saved_); }
        Parser& p_;
        size_t saved_;
    };

    // Refuses keys outside the allowed list, so a misspelt optional key is an error and not a
    // silently ignored setting. Missing keys are left to the readers below.
    bool Object(const Json& j, std::initializer_list<const char*> allowed) {
        if (!j.is_object()) return Fail("expected an object");
        for (auto& [k, v] : j.items()) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || k == a;
            if (!ok) {
                Scope s(*this, k);
                return Fail("unknown key '" + k + "'");
            }
        }
        return true;
    }

    // An absent optional key leaves out untouched, so the value the caller's object started with
    // acts as the default.
    bool String(const Json& j, const char* key, std::string& out, bool required, bool nonEmpty = true) {
        // Tested before the scope opens: a missing key is reported at the path of the object that
        // should hold it.
        if (!j.contains(key)) return required ? Fail(std::string("missing key '") + key + "'") : true;
        Scope s(*this, key);
        if (!j[key].is_string()) return Fail("expected a string");
        out = j[key].get<std::string>();
        if (nonEmpty && out.empty()) return Fail("expected a non-empty string");
        return true;
    }

    bool Number(const Json& j, const char* key, float& out, bool required) {
        if (!j.contains(key)) return required ? Fail(std::string("missing key '") + key + "'") : true;
        Scope s(*this, key);
        return NumberValue(j[key], out);
    }

    // Takes integers as well as fractions. The 1e30 limit is well inside the range of float, so
    // the narrowing below cannot overflow to infinity.
    bool NumberValue(const Json& v, float& out) {
        if (!v.is_number()) return Fail("expected a number");
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 1e30) return Fail("expected a finite number");
        out = (float)d;
        return true;
    }

    // The key is optional for all callers; when absent, out keeps its value.
    bool Bool(const Json& j, const char* key, bool& out) {
        if (!j.contains(key)) return true;
        Scope s(*this, key);
        if (!j[key].is_boolean()) return Fail("expected true or false");
        out = j[key].get<bool>();
        return true;
    }

    // Checks just the kind of the value, not its elements or whether it is empty. An absent
    // optional list passes, so callers still test contains before they read it.
    bool Array(const Json& j, const char* key, bool required) {
        if (!j.contains(key)) return required ? Fail(std::string("missing key '") + key + "'") : true;
        Scope s(*this, key);
        return j[key].is_array() ? true : Fail("expected a list");
    }

    // Fills c in place and stops at the first problem, which can leave c half filled; the caller
    // discards it then.
    bool Parse(const Json& j, AnimatorController& c) {
        if (!Object(j, {"parameters", "states", "defaultState", "transitions", "clips"})) return false;
        // All four lists are checked up front, so the loops below can use size and indexes without
        // testing the kind again.
        if (!Array(j, "parameters", false) || !Array(j, "states", true) || !Array(j, "transitions", false) ||
            !Array(j, "clips", false))
            return false;
        if (j.contains("parameters")) {
            Scope s(*this, "parameters");
            const Json& list = j["parameters"];
            for (size_t i = 0; i < list.size(); ++i) {
                Scope e(*this, std::to_string(i));
                AnimatorParameter p;
                if (!ParseParameter(list[i], p)) return false;
                // Compares with the entries already accepted, since the name index is not built
                // until the lists are read.
                for (auto& other : c.parameters)
                    if (other.name == p.name) return Fail("parameter '" + p.name + "' is declared twice");
                c.parameters.push_back(std::move(p));
            }
        }
        if (j.contains("clips")) {
            Scope s(*this, "clips");
            const Json& list = j["clips"];
            for (size_t i = 0; i < list.size(); ++i) {
                Scope e(*this, std::to_string(i));
                AnimationClip clip;
                if (!ParseClip(list[i], clip)) return false;
                for (auto& other : c.clips)
                    if (other.name == clip.name) return Fail("clip '" + clip.name + "' is declared twice");
                c.clips.push_back(std::move(clip));
            }
        }
        // ParseState looks up clips by name, so the index has to cover them before the first state
        // is read.
        c.Index();
        {
            Scope s(*this, "states");
            const Json& list = j["states"];
            // Without this check the default index 0 below could point at nothing.
            if (list.empty()) return Fail("expected at least one state");
            for (size_t i = 0; i < list.size(); ++i) {
                Scope e(*this, std::to_string(i));
                AnimatorState st;
                if (!ParseState(list[i], c, st)) return false;
                for (auto& other : c.states)
                    if (other.name == st.name) return Fail("state '" + st.name + "' is declared twice");
                c.states.push_back(std::move(st));
            }
        }
        // Indexed a second time now that the states exist; the default state and the transitions
        // look them up by name.
        c.Index();
        // The first state in the file is the default unless the file names another.
        c.defaultState = 0;
        if (j.contains("defaultState")) {
            std::string name;
            // Read before the scope opens because String adds the same segment itself; the other
            // order would report "/defaultState/defaultState".
            if (!String(j, "defaultState", name, true)) return false;
            Scope s(*this, "defaultState");
            c.defaultState = c.FindState(name);
            if (c.defaultState < 0) return Fail("unknown state '" + name + "'");
        }
        if (j.contains("transitions")) {
            Scope s(*this, "transitions");
            const Json& list = j["transitions"];
            for (size_t i = 0; i < list.size(); ++i) {
                Scope e(*this, std::to_string(i));
                AnimatorTransition t;
                if (!ParseTransition(list[i], c, t)) return false;
                c.transitions.push_back(std::move(t));
            }
        }
        return true;
    }

private:
    // The type is settled before the default is read, because it decides which kind of JSON value
    // the default may be.
    bool ParseParameter(const Json& j, AnimatorParameter& p) {
        if (!Object(j, {"name", "type", "default"})) return false;
        std::string type;
        if (!String(j, "name", p.name, true) || !String(j, "type", type, true)) return false;
        {
            Scope s(*this, "type");
            if (type == "bool") p.type = AnimatorParameterType::Bool;
            else if (type == "float") p.type = AnimatorParameterType::Float;
            else if (type == "int") p.type = AnimatorParameterType::Int;
            else if (type == "trigger") p.type = AnimatorParameterType::Trigger;
            else return Fail("expected one of bool, float, int, trigger (got '" + type + "')");
        }
        if (!j.contains("default")) return true;
        Scope s(*this, "default");
        const Json& d = j["default"];
        switch (p.type) {
            case AnimatorParameterType::Bool:
            // A trigger shares the boolean default, so a file may declare one that starts out set.
            case AnimatorParameterType::Trigger:
                if (!d.is_boolean()) return Fail("expected true or false");
                p.defaultBool = d.get<bool>();
                return true;
            case AnimatorParameterType::Float:
                return NumberValue(d, p.defaultFloat);
            case AnimatorParameterType::Int:
                // A number written as 3.0 is refused here, because the JSON library stores it as a
                // floating-point value.
                if (!d.is_number_integer()) return Fail("expected an integer");
                // The range is tested on the 64-bit value before narrowing: 2147483647 passes,
                // while 2147483648 is refused and not wrapped.
                if (d.get<long long>() < INT32_MIN || d.get<long long>() > INT32_MAX) return Fail("expected a 32-bit integer");
                p.defaultInt = (int)d.get<long long>();
                return true;
        }
        return true;
    }

    // The length is read and checked before the lists, because event and key times are bounded by
    // it.
    bool ParseClip(const Json& j, AnimationClip& clip) {
        if (!Object(j, {"name", "length", "events", "tracks"})) return false;
        if (!String(j, "name", clip.name, true) || !Number(j, "length", clip.length, true)) return false;
        if (clip.length <= 0.0f) {
            Scope s(*this, "length");
            return Fail("expected a length above 0 seconds");
        }
        if (!Array(j, "events", false) || !Array(j, "tracks", false)) return false;
        if (j.contains("events")) {
            Scope s(*this, "events");
            const Json& list = j["events"];
            for (size_t i = 0; i < list.size(); ++i) {
                Scope e(*this, std::to_string(i));
                AnimationEvent ev;
                if (!Object(list[i], {"time", "function"}) || !Number(list[i], "time", ev.time, true) ||
                    !String(list[i], "function", ev.function, true))
                    return false;
                // Both ends are allowed: in a clip of 2 seconds, events at 0 and at 2 pass.
                if (ev.time < 0.0f || ev.time > clip.length) {
                    Scope t(*this, "time");
                    return Fail("expected a time between 0 and the clip length " + Num(clip.length));
                }
                clip.events.push_back(std::move(ev));
            }
            // Events may be listed in any order in the file, unlike track keys. The stable sort
            // keeps events with equal times in their file order, so that order decides which comes
            // first.
            std::stable_sort(clip.events.begin(), clip.events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        }
        if (j.contains("tracks")) {
            Scope s(*this, "tracks");
            const Json& list = j["tracks"];
            for (size_t i = 0; i < list.size(); ++i) {
                Scope e(*this, std::to_string(i));
                AnimationTrack tr;
                if (!ParseTrack(list[i], clip.length, tr)) return false;
                clip.tracks.push_back(std::move(tr));
            }
        }
        return true;
    }

    // The path may be absent or empty, whereas component and field must be named. The keys fix the
    // track's width and kind.
    bool ParseTrack(const Json& j, float length, AnimationTrack& tr) {
        if (!Object(j, {"path", "component", "field", "keys"})) return false;
        if (!String(j, "path", tr.path, false, false) || !String(j, "component", tr.component, true) ||
            !String(j, "field", tr.field, true) || !Array(j, "keys", true))
            return false;
        Scope s(*this, "keys");
        const Json& keys = j["keys"];
        if (keys.empty()) return Fail("expected at least one key");
        for (size_t i = 0; i < keys.size(); ++i) {
            Scope e(*this, std::to_string(i));
            const Json& k = keys[i];
            if (!k.is_array() || k.size() != 2) return Fail("expected a key [time, value]");
            AnimationKey key;
            {
                Scope t(*this, "0");
                if (!NumberValue(k[0], key.time)) return false;
                if (key.time < 0.0f || key.time > length)
                    return Fail("expected a time between 0 and the clip length " + Num(length));
                // Equal times pass, which is how a file writes a jump. A step back is refused
                // because Sample searches the keys as a sorted list.
                if (!tr.keys.empty() && key.time < tr.keys.back().time) return Fail("expected key times in ascending order");
            }
            Scope v(*this, "1");
            const Json& val = k[1];
            // Width counts the numbers in one value: 1 for a number or boolean, 2 to 4 for a list.
            // A list with one number is refused.
            int width = 0;
            bool isBool = false;
            if (val.is_boolean()) {
                width = 1;
                isBool = true;
                key.v[0] = val.get<bool>() ? 1.0f : 0.0f;
            } else if (val.is_number()) {
                width = 1;
                if (!NumberValue(val, key.v[0])) return false;
            } else if (val.is_array() && val.size() >= 2 && val.size() <= 4) {
                width = (int)val.size();
                for (size_t c = 0; c < val.size(); ++c) {
                    Scope cs(*this, std::to_string(c));
                    if (!NumberValue(val[c], key.v[c])) return false;
                }
            } else {
                return Fail("expected a number, true/false or a list of 2 to 4 numbers");
            }
            // Sample applies one width and one kind to the whole track, so the first key sets
            // both. A track that starts with the key [0, 1] cannot go on with [1, true], although
            // both values have width 1.
            if (i == 0) {
                tr.width = width;
                tr.boolValues = isBool;
            } else if (width != tr.width || isBool != tr.boolValues) {
                return Fail("expected a value of the same kind as the first key");
            }
            tr.keys.push_back(key);
        }
        return true;
    }

    // Needs the clips of c to be read and indexed already.
    bool ParseState(const Json& j, const AnimatorController& c, AnimatorState& st) {
        if (!Object(j, {"name", "clip", "loop", "speed"})) return false;
        std::string clip;
        if (!String(j, "name", st.name, true) || !String(j, "clip", clip, false) || !Bool(j, "loop", st.loop) ||
            !Number(j, "speed", st.speed, false))
            return false;
        // String refuses an empty name, so an empty clip here means the key is absent and the
        // state has no clip named; st.clip keeps its initial value.
        if (!clip.empty()) {
            Scope s(*this, "clip");
            st.clip = c.FindClip(clip);
            if (st.clip < 0) return Fail("unknown clip '" + clip + "'");
        }
        // Zero is allowed; just negative speeds are refused.
        if (st.speed < 0.0f) {
            Scope s(*this, "speed");
            return Fail("expected a speed of 0 or more");
        }
        return true;
    }

    // Needs the states and parameters of c to be indexed, since the transition stores their
    // positions and not their names.
    bool ParseTransition(const Json& j, const AnimatorController& c, AnimatorTransition& t) {
        if (!Object(j, {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "canTransitionToSelf"}))
            return false;
        std::string from, to;
        if (!String(j, "from", from, true) || !String(j, "to", to, true)) return false;
        // "Any" as a source means the any-state marker even if a state bears that name. As a
        // target it has no special meaning and is looked up like other names.
        if (from == "Any") {
            t.from = AnimatorTransition::kAnyState;
        } else {
            Scope s(*this, "from");
            t.from = c.FindState(from);
            if (t.from < 0) return Fail("unknown state '" + from + "' (or \"Any\")");
        }
        {
            Scope s(*this, "to");
            t.to = c.FindState(to);
            if (t.to < 0) return Fail("unknown state '" + to + "'");
        }
        if (!Bool(j, "hasExitTime", t.hasExitTime) || !Number(j, "exitTime", t.exitTime, false) ||
            !Number(j, "duration", t.duration, false) || !Bool(j, "canTransitionToSelf", t.canTransitionToSelf) ||
            !Array(j, "conditions", false))
            return false;
        if (t.exitTime < 0.0f) {
            Scope s(*this, "exitTime");
            return Fail("expected an exit time of 0 or more");
        }
        // The key may be present, but 0 is its one accepted value.
        if (t.duration != 0.0f) {
            Scope s(*this, "duration");
            return Fail("expected 0 (only instant transitions are supported)");
        }
        if (j.contains("conditions")) {
            Scope s(*this, "conditions");
            const Json& list = j["conditions"];
            for (size_t i = 0; i < list.size(); ++i) {
                Scope e(*this, std::to_string(i));
                AnimatorCondition cond;
                if (!ParseCondition(list[i], c, cond)) return false;
                t.conditions.push_back(cond);
            }
        }
        // Without a condition or an exit time the transition would fire on every frame.
        if (t.conditions.empty() && !t.hasExitTime) return Fail("a transition needs a condition or an exit time");
        return true;
    }

    // Checks that the mode suits the parameter's type, so a condition that passes can be tested by
    // its mode without a further look at the type. The threshold is optional with each mode.
    bool ParseCondition(const Json& j, const AnimatorController& c, AnimatorCondition& cond) {
        if (!Object(j, {"parameter", "mode", "threshold"})) return false;
        std::string param, mode;
        if (!String(j, "parameter", param, true) || !String(j, "mode", mode, true) ||
            !Number(j, "threshold", cond.threshold, false))
            return false;
        {
            Scope s(*this, "parameter");
            cond.parameter = c.FindParameter(param);
            if (cond.parameter < 0) return Fail("unknown parameter '" + param + "'");
        }
        Scope s(*this, "mode");
        // Mode names are matched exactly, so "if" in lower case is refused.
        if (mode == "If") cond.mode = AnimatorConditionMode::If;
        else if (mode == "IfNot") cond.mode = AnimatorConditionMode::IfNot;
        else if (mode == "Greater") cond.mode = AnimatorConditionMode::Greater;
        else if (mode == "Less") cond.mode = AnimatorConditionMode::Less;
        else if (mode == "Equals") cond.mode = AnimatorConditionMode::Equals;
        else if (mode == "NotEqual") cond.mode = AnimatorConditionMode::NotEqual;
        else return Fail("expected one of If, IfNot, Greater, Less, Equals, NotEqual (got '" + mode + "')");
        AnimatorParameterType type = c.parameters[(size_t)cond.parameter].type;
        bool boolish = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
        bool isIf = cond.mode == AnimatorConditionMode::If || cond.mode == AnimatorConditionMode::IfNot;
        bool isEq = cond.mode == AnimatorConditionMode::Equals || cond.mode == AnimatorConditionMode::NotEqual;
        // Fails when just one side is true: If on an int and Greater on a bool are refused, while
        // If on a bool and Greater on a float pass.
        if (boolish != isIf) return Fail(std::string("mode ") + mode + " does not fit the " + ParameterTypeName(type) + " parameter '" + param + "'");
        // Floats get past the test above with Equals and NotEqual, so they are turned away here
        // and keep Greater and Less.
        if (isEq && type != AnimatorParameterType::Int)
            return Fail("mode " + mode + " needs an int parameter ('" + param + "' is " + ParameterTypeName(type) + ")");
        if (type == AnimatorParameterType::Trigger && cond.mode == AnimatorConditionMode::IfNot)
            return Fail("a trigger can only be tested with If");
        return true;
    }

    // Stream formatting drops trailing zeros, so a message shows 1.5 where std::to_string would
    // give 1.500000.
    static std::string Num(float f) {
        std::ostringstream s;
        s << f;
        return s.str();
    }

    std::string file_;
    std::string& error_;
    // Place of the value being read, such as "/clips/0/events/2"; empty at the root, which Fail
    // prints as "/".
    std::string path_;
};

}  // namespace

// Returns null on failure with the reason in error; on success error is empty. The file name is
// not opened here: it goes into messages and is kept as the controller's sourceFile.
std::shared_ptr<AnimatorController> ParseAnimatorController(const Json& j, const std::string& fileForErrors,
                                                            std::string& error) {
    // Must come before the parse, because Fail would keep text left from an earlier call and hide
    // the new problem.
    error.clear();
    auto c = std::make_shared<AnimatorController>();
    c->sourceFile = fileForErrors;
    Parser p(fileForErrors, error);
    if (!p.Parse(j, *c)) {
        if (error.empty()) error = fileForErrors + ": invalid controller";
        return nullptr;
    }
    c->Index();
    return c;
}

// Unreadable files, malformed JSON and wrong content all end in null plus a message that starts
// with the path, so callers need a single check.
std::shared_ptr<AnimatorController> LoadAnimatorControllerFile(const std::string& path, std::string& error) {
    error.clear();
    std::string text;
    if (!Resources::ReadFile(path, text, error)) {
        // Replaces whatever text ReadFile left in error, so the message has the same form as the
        // others.
        error = path + ": cannot open the file";
        return nullptr;
    }
    Json j;
    try {
        // The parser throws on malformed text; catching it here turns a broken file into an
        // ordinary error result.
        j = Json::parse(text);
    } catch (const Json::exception& e) {
        error = path + ": not valid JSON (" + e.what() + ")";
        return nullptr;
    }
    return ParseAnimatorController(j, path, error);
}

}  // namespace engine
