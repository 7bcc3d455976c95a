// Reads content/animations/NAME.json into animation controllers:
//
// {"parameters": [{"name": "Run", "type": "bool", "default": false}, {"name": "Jab", "type": "trigger"},
//                 {"name": "WeaponType", "type": "int", "default": 0}],
//  "clips": [{"name": "SlashMelee1H", "length": 0.5, "loop": false, "events": [{"name": "Hit", "time":
//  0.25}]}], "layers": [{"name": "Base", "entry": "Idle",
//              "states": [{"name": "Idle", "clip": "Idle"}, ...],
//              "transitions": [{"from": "Idle" | ["A", "B"] | "any", "to": "Slash1H",
//                               "conditions": [{"param": "Slash"}, {"param": "Run", "is": true},
//                                              {"param": "WeaponType", "equals" | "notEquals" |
//                                               "greater" | "less": 0}],
//                               "exitTime": 1.0, "reenter": false}]}]}
//
// A trigger condition names only the parameter. "exitTime" is in clip lengths since the state
// began; "reenter" lets an any-state transition restart the state it leads to.

#include "platform/resources/AnimationLibrary.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/base/Files.h"
#include "platform/base/JsonText.h"
#include "platform/base/Numbers.h"

namespace engine {

using nlohmann::json;

namespace {

using Ctl = AnimationController;

// A controller is a few levels deep; the limits keep a bad file from costing stack or time.
constexpr std::size_t kMaxDepth = 16;
constexpr std::size_t kMaxEntries = 1024;  // per array: parameters, clips, layers, states, events, ...
constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

// Fills one controller from a parsed document. Faults are collected rather than thrown, and
// checking goes on past them where it can, so one load may report several. Results go straight
// into _out, which after a failure holds a partly built controller that the caller must discard.
class ControllerParser {
public:
    ControllerParser(Ctl& out, const std::string& file, std::vector<ContentError>& errors)
        : _out(out), _file(file), _errors(errors) {}

    // Parameters and clips are read before layers because conditions look up parameters, and
    // states look up clips, in _out. In the other order those names would be reported as unknown.
    bool Parse(const json& doc) {
        if (!doc.is_object()) return Error("", "", "a controller is a JSON object");
        OnlyKeys(doc, "", {"parameters", "clips", "layers"});
        Each(doc, "parameters", "", [&](const json& j, const std::string& at) { Parameter(j, at); });
        Each(doc, "clips", "", [&](const json& j, const std::string& at) { Clip(j, at); });
        // Each accepts a missing or empty array, so the need for at least one layer is checked
        // here. contains comes first since operator[] on a const json requires the key to exist.
        if (!doc.contains("layers") || !doc["layers"].is_array() || doc["layers"].empty())
            return Error("", "layers", "expected a non-empty array of layers");
        Each(doc, "layers", "", [&](const json& j, const std::string& at) { Layer(j, at); });
        return _ok;
    }

private:
    // Clears _ok for good, which makes Parse fail in the end, and returns false so that a caller
    // can report and fail in one statement.
    bool Error(const std::string& path, const std::string& field, const std::string& msg) {
        _errors.push_back({_file, path, field, msg});
        _ok = false;
        return false;
    }

    // Catches misspelt optional keys, which would otherwise silently keep their defaults. Parsing
    // goes on after an unknown key, yet the load fails through _ok. j must already be known to be
    // an object.
    void OnlyKeys(const json& j, const std::string& at, std::set<std::string> keys) {
        for (const auto& [key, _] : j.items())
            if (!keys.count(key)) Error(at, "", "unknown key \"" + key + "\"");
    }

    // Calls fn for each element with its path, such as "layers[0].states[2]". An absent key counts
    // as an empty list; a wrong type or an oversized array is reported once and no element is
    // visited.
    void Each(const json& j, const char* key, const std::string& at,
              const std::function<void(const json&, const std::string&)>& fn) {
        if (!j.contains(key)) return;
        if (!j[key].is_array()) {
            Error(at, key, "expected an array");
            return;
        }
        if (j[key].size() > kMaxEntries) {
            Error(at, key, "more than " + std::to_string(kMaxEntries) + " entries");
            return;
        }
        const std::string prefix = (at.empty() ? std::string() : at + ".") + key;
        for (std::size_t i = 0; i < j[key].size(); ++i) fn(j[key][i], prefix + "[" + std::to_string(i) + "]");
    }

    // Also checks that j is an object, so callers run it first and can then use OnlyKeys on j. out
    // is written only on success.
    bool Name(const json& j, const std::string& at, std::string& out) {
        if (!j.is_object()) return Error(at, "", "expected an object");
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            return Error(at, "name", "expected a non-empty name");
        out = j["name"].get<std::string>();
        return true;
    }

    // An absent key succeeds and leaves out at the default the caller put there; false means the
    // key is present but unusable. Callers that require the key test contains themselves. Flag
    // works the same way.
    bool Number(const json& j, const char* key, const std::string& at, float& out) {
        if (!j.contains(key)) return true;
        if (!FloatFromJson(j[key], out)) return Error(at, key, kExpectedFloat);
        return true;
    }

    bool Flag(const json& j, const char* key, const std::string& at, bool& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_boolean()) return Error(at, key, "expected true or false");
        out = j[key].get<bool>();
        return true;
    }

    void Parameter(const json& j, const std::string& at) {
        Ctl::Parameter p;
        if (!Name(j, at, p.name)) return;
        OnlyKeys(j, at, {"name", "type", "default"});
        if (_out.FindParameter(p.name)) {
            Error(at, "name", "parameter \"" + p.name + "\" declared twice");
            return;
        }
        // A missing or non-string type takes the same path as an unknown one and ends in the last
        // branch's error.
        const std::string type =
            j.contains("type") && j["type"].is_string() ? j["type"].get<std::string>() : "";
        if (type == "bool") {
            p.kind = Ctl::ParamKind::Bool;
            bool b = false;
            if (!Flag(j, "default", at, b)) return;
            p.defaultValue = b ? 1 : 0;
        } else if (type == "int") {
            p.kind = Ctl::ParamKind::Int;
            if (j.contains("default")) {
                if (!IntFromJson(j["default"], p.defaultValue)) {
                    Error(at, "default", kExpectedInt);
                    return;
                }
            }
        } else if (type == "trigger") {
            p.kind = Ctl::ParamKind::Trigger;
            // There is no return here: the parameter is still added, so conditions naming it raise
            // no further errors, though the load fails.
            if (j.contains("default")) Error(at, "default", "a trigger starts unset");
        } else {
            Error(at, "type", "expected \"bool\", \"trigger\" or \"int\"");
            return;
        }
        _out.parameters.push_back(std::move(p));
    }

    // Reads the length and loop flag first, because events and pose keys are checked against them.
    // The finished clip is moved into _out at the end.
    void Clip(const json& j, const std::string& at) {
        Ctl::Clip c;
        if (!Name(j, at, c.name)) return;
        OnlyKeys(j, at, {"name", "length", "loop", "events", "poses"});
        if (_out.FindClip(c.name)) {
            Error(at, "name", "clip \"" + c.name + "\" declared twice");
            return;
        }
        // Number accepts a missing key, so absence is reported here. Reading then goes on with the
        // default of 1 second to find further faults.
        if (!j.contains("length")) Error(at, "length", "a clip needs a length in seconds");
        if (!Number(j, "length", at, c.length) || !Flag(j, "loop", at, c.loop)) return;
        if (!(c.length > 0.f)) {
            Error(at, "length", "must be above 0");
            return;
        }
        // With a length of 0.5, an event at 0.5 is accepted in a clip that plays once and refused
        // in a looping one.
        Each(j, "events", at, [&](const json& e, const std::string& eat) {
            Ctl::Event ev;
            if (!Name(e, eat, ev.name)) return;
            OnlyKeys(e, eat, {"name", "time"});
            if (!e.contains("time")) Error(eat, "time", "an event needs a time in seconds");
            if (!Number(e, "time", eat, ev.time)) return;
            // A looping clip's end is the next pass's start.
            if (ev.time < 0.f || ev.time > c.length || (c.loop && ev.time >= c.length)) {
                Error(eat, "time", "must lie within the clip");
                return;
            }
            c.events.push_back(std::move(ev));
        });
        // Establishes the time order that Clip::events promises. Being stable, the sort keeps
        // events with equal times in file order.
        std::stable_sort(c.events.begin(), c.events.end(),
                         [](const Ctl::Event& a, const Ctl::Event& b) { return a.time < b.time; });
        Poses(j, at, c);
        _out.clips.push_back(std::move(c));
    }

    // "poses": {"ArmR": [[time, angle], [time, angle, dx, dy], ...], ...}
    void Poses(const json& j, const std::string& at, Ctl::Clip& c) {
        if (!j.contains("poses")) return;
        const json& poses = j["poses"];
        if (!poses.is_object()) {
            Error(at, "poses", "expected an object of body parts");
            return;
        }
        for (const auto& [part, keys] : poses.items()) {
            const std::string pat = at + ".poses." + part;
            if (!keys.is_array() || keys.empty()) {
                Error(pat, "", "expected a non-empty array of [time, angle, dx, dy] keys");
                continue;
            }
            Ctl::PoseTrack track{part, {}};
            for (const json& k : keys) {
                bool numbers = k.is_array() && (k.size() == 2 || k.size() == 4);
                for (const json& v : k) numbers = numbers && v.is_number();
                if (!numbers) {
                    Error(pat, "", "a key is [time, angle] or [time, angle, dx, dy] in numbers");
                    // Stops at the first bad key, so a broken track gives one error. The track is
                    // still added with the keys read so far, but the controller is dropped by
                    // LoadText.
                    break;
                }
                Ctl::PoseKey key{k[0].get<float>(), k[1].get<float>(), 0.f, 0.f};
                if (k.size() == 4) {
                    key.dx = k[2].get<float>();
                    key.dy = k[3].get<float>();
                }
                // Unlike a looping clip's events, a key may sit exactly at the clip's length,
                // which gives the last blend its end point.
                if (!std::isfinite(key.time) || !std::isfinite(key.angle) || !std::isfinite(key.dx) ||
                    !std::isfinite(key.dy) || key.time < 0.f || key.time > c.length) {
                    Error(pat, "", "a key's numbers must be finite and its time within the clip");
                    break;
                }
                track.keys.push_back(key);
            }
            // PoseOf compares neighbouring keys and needs them in time order. Two keys with equal
            // times keep their file order and make a sudden jump from the first to the second.
            std::stable_sort(track.keys.begin(), track.keys.end(),
                             [](const Ctl::PoseKey& a, const Ctl::PoseKey& b) { return a.time < b.time; });
            c.poses.push_back(std::move(track));
        }
    }

    // Turns a state name into its index in the layer, or reports the fault and returns -1. It sees
    // only states already stored, so Layer reads all states before the entry and the transitions.
    int StateIndex(const Ctl::Layer& layer, const json& j, const std::string& at, const char* field) {
        if (!j.is_string()) {
            Error(at, field, "expected a state name");
            return -1;
        }
        const std::string n = j.get<std::string>();
        for (std::size_t i = 0; i < layer.states.size(); ++i)
            if (layer.states[i].name == n) return static_cast<int>(i);
        Error(at, field, "no state \"" + n + "\" in layer \"" + layer.name + "\"");
        return -1;
    }

    // Builds the layer in a local variable and adds it last. A layer left without states is
    // dropped early, which avoids an error for each reference to a state.
    void Layer(const json& j, const std::string& at) {
        Ctl::Layer layer;
        if (!Name(j, at, layer.name)) return;
        OnlyKeys(j, at, {"name", "entry", "states", "transitions"});
        Each(j, "states", at, [&](const json& s, const std::string& sat) {
            Ctl::State st;
            if (!Name(s, sat, st.name)) return;
            OnlyKeys(s, sat, {"name", "clip"});
            for (const auto& other : layer.states)
                if (other.name == st.name) {
                    Error(sat, "name", "state \"" + st.name + "\" declared twice");
                    return;
                }
            const std::string clip =
                s.contains("clip") && s["clip"].is_string() ? s["clip"].get<std::string>() : "";
            const Ctl::Clip* c = _out.FindClip(clip);
            if (!c) {
                Error(sat, "clip", "unknown clip \"" + clip + "\"");
                return;
            }
            // The index is the distance from the first clip. It stays right because Parse has
            // finished adding clips before it reads layers.
            st.clip = static_cast<int>(c - _out.clips.data());
            layer.states.push_back(std::move(st));
        });
        if (layer.states.empty()) {
            Error(at, "states", "a layer needs at least one state");
            return;
        }
        // A failed lookup gives -1, which is raised to 0 so that entry is a valid index while the
        // transitions are checked; the load fails regardless.
        if (!j.contains("entry"))
            Error(at, "entry", "a layer needs an entry state");
        else
            layer.entry = std::max(0, StateIndex(layer, j["entry"], at, "entry"));
        Each(j, "transitions", at, [&](const json& t, const std::string& tat) { Transition(layer, t, tat); });
        _out.layers.push_back(std::move(layer));
    }

    void Transition(Ctl::Layer& layer, const json& j, const std::string& at) {
        if (!j.is_object()) {
            Error(at, "", "expected an object");
            return;
        }
        OnlyKeys(j, at, {"from", "to", "conditions", "exitTime", "reenter"});
        Ctl::Transition t;
        bool ok = true;
        // The plain string "any" is tested before names are looked up, so a state that is itself
        // called "any" can be named only inside an array, as in ["any"].
        if (!j.contains("from")) {
            ok = Error(at, "from", "expected a state, an array of states or \"any\"");
        } else if (j["from"] == "any") {
            // empty: any state
        } else if (j["from"].is_array() && j["from"].size() > kMaxEntries) {
            ok = Error(at, "from", "more than " + std::to_string(kMaxEntries) + " states");
        } else if (j["from"].is_array()) {
            for (const auto& f : j["from"]) {
                const int s = StateIndex(layer, f, at, "from");
                if (s < 0)
                    ok = false;
                else
                    t.from.push_back(s);
            }
            // An empty from means any state, so a list that yields no index must be refused
            // instead of widening the transition.
            if (t.from.empty()) ok = Error(at, "from", "empty list of states");
        } else {
            const int s = StateIndex(layer, j["from"], at, "from");
            if (s < 0)
                ok = false;
            else
                t.from.push_back(s);
        }
        if (!j.contains("to"))
            ok = Error(at, "to", "expected a state");
        else if ((t.to = StateIndex(layer, j["to"], at, "to")) < 0)
            ok = false;
        // The key's presence matters, not just its value: leaving it out gives no exit time, while
        // 1.0 asks for one full clip length although it equals the field's default.
        if (j.contains("exitTime")) {
            t.hasExitTime = true;
            if (!Number(j, "exitTime", at, t.exitTime) || !(t.exitTime > 0.f))
                ok = Error(at, "exitTime", "expected a number above 0");
        }
        if (!Flag(j, "reenter", at, t.reenter)) ok = false;
        // One bad condition refuses the whole transition; dropping just that condition would let
        // it fire more often than the file says.
        Each(j, "conditions", at, [&](const json& c, const std::string& cat) {
            Ctl::Condition cond;
            if (Condition(c, cat, cond))
                t.conditions.push_back(std::move(cond));
            else
                ok = false;
        });
        // An empty list of conditions holds trivially, so without an exit time nothing would hold
        // the transition back.
        if (t.conditions.empty() && !t.hasExitTime)
            ok = Error(at, "conditions", "a transition needs conditions or an exit time");
        if (ok) layer.transitions.push_back(std::move(t));
    }

    // The parameter's declared kind decides which keys are allowed and which test results, so
    // parameters must already be in _out. On false, out may be partly filled and the caller drops
    // it.
    bool Condition(const json& j, const std::string& at, Ctl::Condition& out) {
        if (!j.is_object() || !j.contains("param") || !j["param"].is_string())
            return Error(at, "param", "a condition names a parameter");
        out.parameter = j["param"].get<std::string>();
        const Ctl::Parameter* p = _out.FindParameter(out.parameter);
        if (!p) return Error(at, "param", "undeclared parameter \"" + out.parameter + "\"");
        switch (p->kind) {
            case Ctl::ParamKind::Trigger:
                OnlyKeys(j, at, {"param"});
                out.test = Ctl::Condition::Test::Trigger;
                return true;
            case Ctl::ParamKind::Bool:
                OnlyKeys(j, at, {"param", "is"});
                if (!j.contains("is") || !j["is"].is_boolean())
                    return Error(at, "is", "a bool condition needs \"is\": true or false");
                out.test = j["is"].get<bool>() ? Ctl::Condition::Test::IsTrue : Ctl::Condition::Test::IsFalse;
                return true;
            case Ctl::ParamKind::Int: {
                static const std::pair<const char*, Ctl::Condition::Test> kTests[] = {
                    {"equals", Ctl::Condition::Test::Equals},
                    {"notEquals", Ctl::Condition::Test::NotEquals},
                    {"greater", Ctl::Condition::Test::Greater},
                    {"less", Ctl::Condition::Test::Less}};
                OnlyKeys(j, at, {"param", "equals", "notEquals", "greater", "less"});
                // Counts the comparisons given. {"greater": 0, "less": 5} counts two and is
                // refused, since out has room for one test and one value; a range takes two
                // conditions.
                int found = 0;
                for (const auto& [key, test] : kTests) {
                    if (!j.contains(key)) continue;
                    if (!IntFromJson(j[key], out.value)) return Error(at, key, kExpectedInt);
                    out.test = test;
                    ++found;
                }
                if (found != 1)
                    return Error(at, "param",
                                 "an int condition needs one of equals, notEquals, greater, less");
                return true;
            }
        }
        return false;
    }

    Ctl& _out;
    const std::string& _file;
    std::vector<ContentError>& _errors;
    bool _ok = true;
};

}  // namespace

// Each file loads on its own: a bad one adds its errors and the others still load. Messages carry
// "animations/" plus the file name whatever directory was passed.
void AnimationLibrary::LoadDirectory(const std::string& directory, std::vector<ContentError>& errors) {
    for (const auto& f : SortedFiles(directory, ".json")) {
        std::error_code ec;
        // A failed size query sets ec and returns the largest uintmax_t, so such a file also lands
        // in this branch and is skipped.
        if (std::filesystem::file_size(f, ec) > kMaxFileBytes) {
            errors.push_back({"animations/" + f.filename().string(), "", "",
                              "larger than " + std::to_string(kMaxFileBytes) + " bytes"});
            continue;
        }
        LoadText(f.stem().string(), ReadTextFile(f), "animations/" + f.filename().string(), errors);
    }
}

// Returns null on failure and then leaves a controller already stored under the name in place. On
// success the library owns the result.
const AnimationController* AnimationLibrary::LoadText(const std::string& name, const std::string& text,
                                                      const std::string& file,
                                                      std::vector<ContentError>& errors) {
    json doc;
    JsonProblem problem;
    if (!ParseJsonText(text, kMaxDepth, doc, problem)) {
        errors.push_back({file, problem.where, problem.key, problem.message});
        return nullptr;
    }
    auto ctl = std::make_unique<AnimationController>();
    ctl->name = name;
    if (!ControllerParser(*ctl, file, errors).Parse(doc)) return nullptr;
    // Reached only after a parse without faults. The assignment destroys an earlier controller of
    // the same name, so pointers to that one must no longer be used.
    auto& slot = _controllers[name];
    slot = std::move(ctl);
    return slot.get();
}

const AnimationController* AnimationLibrary::Find(const std::string& name) const {
    auto it = _controllers.find(name);
    return it == _controllers.end() ? nullptr : it->second.get();
}

// The names come out sorted, as the map is ordered by key.
std::vector<std::string> AnimationLibrary::Names() const {
    std::vector<std::string> out;
    for (const auto& [n, _] : _controllers) out.push_back(n);
    return out;
}

// Starts an empty controller under the name, replacing one already there. The parser's checks are
// bypassed, so the caller must keep events and keys sorted and indices valid.
AnimationController& AnimationLibrary::Add(const std::string& name) {
    auto& slot = _controllers[name];
    slot = std::make_unique<AnimationController>();
    slot->name = name;
    return *slot;
}

}  // namespace engine
