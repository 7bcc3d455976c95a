/*
 * Compares the state of the running game and of its ad and URL services with the words of an
 * `expect` line. The first two words name the command, so arguments start at w[2]; CheckArgs has
 * matched them against the table before the script runs, which is why required words are indexed
 * without a size test. A mismatch goes to Check, while a missing object or component that the
 * check depends on throws and is reported by RunText. Either way it is one failure and the script
 * goes on.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "app/script/ScenarioRunner.h"
#include "app/script/ScriptCommandTable.h"
#include "app/script/ScriptFields.h"
#include "app/text/ScriptWords.h"
#include "platform/ads/LocalAdService.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Runtime.h"
#include "platform/core/Secrets.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/urls/RecordingUrlOpener.h"

// The runner's checks: each counts as passed or prints one failure.
namespace game {

using engine::Component;
using engine::GameObject;
using engine::Value;

// The bare runtime() call matters: _ads is null until the runtime has been started.
void ScenarioRunner::ExpectAdShown(const std::vector<std::string>& w) {
    runtime();
    const int shown = _ads->shownCount(w[2]);
    Check(shown == Integer(w[3]),
          "expected " + w[3] + " shows of " + w[2] + ", got " + std::to_string(shown));
}

void ScenarioRunner::ExpectAdInitialised(const std::vector<std::string>& w) {
    runtime();
    // Builds the same "GAMEID testmode" or "GAMEID live" text as the two expected words joined by
    // a blank. "not initialised" cannot match by accident, since the table allows only testmode or
    // live as the last word.
    const std::string actual = !_ads->initialised()
                                   ? "not initialised"
                                   : _ads->gameId() + (_ads->testMode() ? " testmode" : " live");
    Check(actual == w[2] + " " + w[3],
          "expected ad service initialised " + w[2] + " " + w[3] + ", got " + actual);
}

void ScenarioRunner::ExpectOpened(const std::vector<std::string>& w) {
    runtime();
    const auto& opened = _urls->opened();
    // Looks for the whole URL anywhere among those opened; order and repeats do not matter here.
    // ExpectOpenedCount covers the number.
    Check(std::find(opened.begin(), opened.end(), w[2]) != opened.end(), "expected opened " + Quote(w[2]));
}

void ScenarioRunner::ExpectOpenedCount(const std::vector<std::string>& w) {
    runtime();
    const long count = static_cast<long>(_urls->opened().size());
    Check(count == Integer(w[2]), "expected " + w[2] + " URLs opened, got " + std::to_string(count));
}

void ScenarioRunner::ExpectPrefs(const std::vector<std::string>& w) {
    const std::string& key = w[2];
    // Must stay alive to the end of the method, because `found` points into it.
    auto all = runtime().prefs().All();
    const engine::SaveStore::Entry* found = nullptr;
    for (const auto& e : all)
        if (e.key == key) found = &e;
    // The word absent is reserved: it asks for a missing key, so a stored text "absent" cannot be
    // checked for with this command.
    if (w[3] == "absent") {
        Check(!found, "expected prefs " + key + " absent, it is there");
        return;
    }
    std::string actual = "absent";
    if (found) {
        if (found->type == engine::SaveStore::Type::Int)
            actual = std::to_string(found->i);
        else if (found->type == engine::SaveStore::Type::Float)
            actual = Value::Float(found->f).ToString();
        else
            actual = found->text;
    }
    // A secret's stored value is replaced by its hidden form in the failure message; the
    // comparison itself still uses the real one.
    const bool secret = found && CurrentSecrets().IsSecretKey(key);
    Check(found && SameValue(actual, w[3]), "expected prefs " + key + " = " + Quote(w[3]) + ", got " +
                                                (secret ? engine::Secrets::Hidden(actual) : Quote(actual)));
}

// The text of OBJECT's own Text or InputField; when it has neither, that of its first child, as
// the game reads the counts and prices shown on buttons from their labels.
void ScenarioRunner::ExpectText(const std::vector<std::string>& w) {
    GameObject* o = Need(w[2]);
    std::string actual;
    bool have = false;
    // Each return uses the comma operator to copy the text, set `have` and yield true. `have` is
    // kept apart from `actual` because an empty text is still a text. On an object with both
    // components, Text wins over InputField.
    auto read = [&](GameObject* g) {
        if (auto* t = g->GetComponent<engine::Text>()) return actual = t->text, have = true;
        if (auto* f = g->GetComponent<engine::InputField>()) return actual = f->text, have = true;
        return false;
    };
    if (!read(o) && o->Child(0)) read(o->Child(0));
    if (!have) throw std::runtime_error("no text on " + Quote(w[2]) + " or its first child");
    Check(actual == w[3], "expected text of " + w[2] + " = " + Quote(w[3]) + ", got " + Quote(actual));
}

// A missing object counts as inactive, so `expect active X false` passes when there is no X; only
// the failure message tells the two cases apart.
void ScenarioRunner::ExpectActive(const std::vector<std::string>& w) {
    GameObject* o = Resolve(w[2]);
    const bool active = o && o->activeInHierarchy();
    Check((w[3] == "true") == active, "expected " + w[2] + " active " + w[3] + ", got " +
                                          (o ? (active ? "true" : "false") : "no object"));
}

void ScenarioRunner::ExpectExists(const std::vector<std::string>& w) {
    GameObject* o = Resolve(w[2]);
    // An object that can still be found by its path but is already destroyed counts as not
    // existing.
    const bool exists = o && !o->destroyed();
    Check((w[3] == "true") == exists, "expected " + w[2] + " exists " + w[3]);
}

void ScenarioRunner::ExpectInteractable(const std::vector<std::string>& w) {
    GameObject* o = Need(w[2]);
    bool value;
    // The first component found decides, in the order Button, Toggle, InputField; the others on
    // the same object are not looked at.
    if (auto* b = o->GetComponent<engine::Button>())
        value = b->interactable;
    else if (auto* t = o->GetComponent<engine::Toggle>())
        value = t->interactable;
    else if (auto* f = o->GetComponent<engine::InputField>())
        value = f->interactable;
    else
        throw std::runtime_error("nothing interactable on " + Quote(w[2]));
    Check((w[3] == "true") == value, "expected " + w[2] + " interactable " + w[3]);
}

void ScenarioRunner::ExpectField(const std::vector<std::string>& w) {
    Component* c = NeedComponent(*Need(w[2]), w[3]);
    bool ok, secret;
    const std::string actual = ReadField(*c, w[4], ok, secret);
    // When the field cannot be read, `actual` carries the error text instead of a value, so it
    // must not reach the comparison.
    if (!ok) throw std::runtime_error(actual);
    Check(SameValue(actual, w[5]), "expected " + w[2] + " " + w[3] + "." + w[4] + " = " + Quote(w[5]) +
                                       ", got " + (secret ? engine::Secrets::Hidden(actual) : Quote(actual)));
}

void ScenarioRunner::ExpectLog(const std::vector<std::string>& w) {
    Check(runtime().log().Contains(w[2]), "expected log line " + Quote(w[2]));
}

void ScenarioRunner::ExpectNoLog(const std::vector<std::string>& w) {
    Check(!runtime().log().Contains(w[2]), "unexpected log line " + Quote(w[2]));
}

void ScenarioRunner::ExpectScene(const std::vector<std::string>& w) {
    const std::string& scene = runtime().sceneName();
    Check(scene == w[2], "expected scene " + Quote(w[2]) + ", got " + Quote(scene));
}

void ScenarioRunner::ExpectTimescale(const std::vector<std::string>& w) {
    const float scale = runtime().time().timeScale;
    // Allows for float rounding: against an expected 0.5, a scale of 0.50005 passes and 0.501
    // fails.
    Check(std::fabs(scale - Number(w[2])) <= 1e-4f,
          "expected time scale " + w[2] + ", got " + Value::Float(scale).ToString());
}

void ScenarioRunner::ExpectCountTag(const std::vector<std::string>& w) {
    const auto n = static_cast<std::uint64_t>(runtime().FindAllWithTag(w[2]).size());
    // The same limit as for Arg::Count in CheckArg, so a word accepted at parsing does not throw
    // here.
    Check(n == Count(w[3], INT32_MAX),
          "expected " + w[3] + " active objects tagged " + w[2] + ", got " + std::to_string(n));
}

void ScenarioRunner::ExpectPosition(const std::vector<std::string>& w) {
    GameObject* o = Need(w[2]);
    // The tolerance applies to x and y separately, not to the distance: with the default 0.001,
    // being off by 0.0009 on both axes passes. z is printed on failure but not compared.
    const float tol = w.size() > 5 ? Number(w[5]) : 1e-3f;
    const engine::Vec3 p = o->position();
    Check(std::fabs(p.x - Number(w[3])) <= tol && std::fabs(p.y - Number(w[4])) <= tol,
          "expected " + w[2] + " at " + w[3] + " " + w[4] + ", got " + Value::Vector(p).ToString());
}

void ScenarioRunner::ExpectHash(const std::vector<std::string>& w) {
    std::string expected = w[2];
    // Lets the script write the hex digits in either case. The cast to unsigned char is needed
    // because std::tolower is undefined for negative char values.
    for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string actual = HashHex();
    Check(actual == expected, "expected hash " + expected + ", got " + actual);
}

}  // namespace game
