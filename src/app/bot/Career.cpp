/*
 * Plays the world tour from the menu, stage after stage, through the input stream alone. Open sets
 * up the session, backend, save store and runtime, and has to succeed before anything else, since
 * the other methods use the stream and runtime it leaves behind. Run then passes the first-start
 * windows and the tutorial, and calls PlayStage for each stage in turn. PlayStage shops, starts
 * the fight from the menu's buttons and comes back through ToMenu, so each attempt begins in the
 * menu. A lost stage is a normal end, while an error means that the career could not go on.
 */
#include "app/bot/Career.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/bot/AutoPlayer.h"
#include "app/bot/Shopper.h"
#include "app/session/InputStream.h"
#include "app/session/Session.h"
#include "level/LevelNames.h"
#include "platform/base/DataDir.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/net/HttpClient.h"
#include "platform/store/SqliteSaveStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "state/Constants.h"
#include "state/Keys.h"

namespace game {

namespace fs = std::filesystem;
using engine::GameObject;
using Kind = InputEvent::Kind;

namespace {

// The menu's scene and controls as its content names them.
constexpr const char* SCENE_MENU = "MainMenu";
constexpr const char* MENU_WORLD_TOUR = "WorldTourButton";
constexpr const char* MENU_KIND_PREFIX = "WT";  // + kind word
// The stage number follows, as in "Stage3".
constexpr const char* MENU_STAGE_PREFIX = "Stage";
constexpr const char* POLICY_WINDOW = "firstDSE";
constexpr const char* POLICY_AUTHORIZED = "authorized";
constexpr const char* POLICY_HAS_READ = "hasRead";
constexpr const char* POLICY_CONFIRM = "dseCheck";
constexpr const char* NAME_WINDOW = "EnterNameMenu";
constexpr const char* NAME_FIELD = "usrname";
constexpr const char* NAME_CONFIRM = "ConfirmName";
// A result window's way back: the button whose label reads this.
constexpr const char* LABEL_MENU = "menu";

// An object under a hidden parent counts as not visible, and so does a missing one.
bool Visible(engine::Runtime& rt, const std::string& name) {
    GameObject* o = rt.Find(name);
    return o && o->activeInHierarchy();
}

bool Usable(engine::Runtime& rt, const std::string& name) {
    GameObject* o = rt.Find(name);
    const auto* b = o ? o->GetComponent<engine::Button>() : nullptr;
    return b && b->Usable();
}

// The cast to unsigned char is needed because tolower is undefined for negative char values other
// than EOF.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The path of a usable button on the screen whose label mentions `word`.
std::string ButtonLabelled(engine::Runtime& rt, const std::string& word) {
    // Takes the first match in the runtime's object order and looks for the label only in a
    // button's direct children. Only the label is lowered, so the word must be given in lower
    // case: "menu" finds "Main Menu". The result is empty when nothing matches.
    for (const auto& owned : rt.objects()) {
        GameObject* o = owned.get();
        if (o->destroyed() || !o->activeInHierarchy()) continue;
        const auto* b = o->GetComponent<engine::Button>();
        if (!b || !b->Usable()) continue;
        for (GameObject* child : o->children())
            if (const auto* t = child->GetComponent<engine::Text>())
                if (Lower(t->text).find(word) != std::string::npos) return o->Path();
    }
    return {};
}

}  // namespace

Career::Career(std::shared_ptr<const engine::Content> content, CareerOptions options)
    : _content(std::move(content)), _options(std::move(options)) {}

// Defined here because the header only forward-declares Session, and the unique_ptr needs the
// complete type to delete it.
Career::~Career() = default;

// True only if the input was carried out. Callers that ignore the result look at the screen or
// scene afterwards instead.
bool Career::Tap(const std::string& control) {
    return _stream->Apply({Kind::Click, control, {}}) == InputResult::Done;
}

void Career::Frames(int n) {
    for (int i = 0; i < n; ++i) _stream->Step(_options.frameTime);
}

bool Career::Open(std::string& error) {
    const bool local = _options.backendUrl.empty();
    try {
        // A given data folder is used whatever the backend. Without one, a local backend still
        // needs somewhere for its files and gets a temporary folder, while a remote backend needs
        // none.
        _session = std::make_unique<Session>(!_options.dataDir.empty() ? Session::Folder::Given
                                             : local                   ? Session::Folder::Temporary
                                                                       : Session::Folder::None,
                                             _options.dataDir);
    } catch (const std::exception& e) {
        return error = e.what(), false;
    }
    // A data folder is the player's: one copy of the game on it at a time, as in the window.
    std::string backendDir = _session->dataDir();
    // The lock comes before the backend starts and the save store is opened, so a second copy is
    // turned away before it touches either.
    if (!_options.dataDir.empty()) {
        if (!_session->Lock(error)) return false;
        backendDir = (fs::path(_options.dataDir) / "backend").string();
        std::string reason;
        if (!engine::MakePrivateFolder(backendDir, reason)) return error = "cannot create " + reason, false;
    }
    std::string url = _options.backendUrl;
    // Registering a name needs the backend: the game's own local one, as for local play.
    if (local) {
        // The local backend starts before the runtime is built, because its address is known only
        // then and goes into the runtime's settings.
        if (!_session->StartBackend(_options.backendBinary, error, backendDir)) return false;
        url = _session->backend().url();
    }
    engine::Services services;
    services.http = engine::MakeHttpClient();
    auto runtime = std::make_unique<engine::Runtime>(_content, std::move(services), _options.seed);
    // Without a data folder the runtime keeps the store it was built with. The saved one is put in
    // before the session adopts the runtime, so the menu already starts from it.
    if (!_options.dataDir.empty()) {
        const std::string file = (fs::path(_options.dataDir) / "save.db").string();
        auto store = engine::SqliteSaveStore::Open(file, runtime->log());
        if (!store) return error = "cannot open the save store " + file, false;
        runtime->ReplaceStore(std::move(store));
        runtime->SetSetting("dataDir", _options.dataDir);
    }
    runtime->SetSetting("backendUrl", url);
    // The session owns the runtime from here on. The two raw pointers are valid only as long as
    // the session lives.
    _runtime = &_session->Adopt(std::move(runtime));
    _stream = &_session->stream();
    return true;
}

// True does not mean that every stage was won: a stage that used up its attempts also returns
// true, with finished() still false.
bool Career::Run(std::ostream& out, std::string& error) {
    if (!Open(error)) return false;
    // One bot plays the tutorial and all stages, so its random sequence runs on from fight to
    // fight.
    _bot = std::make_unique<AutoPlayer>(_options.seed, _options.skill);

    _stream->LoadScene(SCENE_MENU);
    Frames(1);
    if (!FirstStart(error)) return false;
    for (int kind = 0; kind <= _options.kind; ++kind)
        for (int stage = 1; stage <= _options.stages; ++stage) {
            // PlayStage adds one result per attempt. Remembering the old size lets the loop below
            // print just this stage's lines, so a stage won at the second try prints two.
            const std::size_t before = _results.size();
            if (!PlayStage(kind, stage, error)) return false;
            for (std::size_t i = before; i < _results.size(); ++i) {
                const StageResult& r = _results[i];
                char line[200];
                std::snprintf(
                    line, sizeof line,
                    "%s stage %d attempt %d: %s, time %.2f s, kills %d, coins %d, xp %d, level %d\n",
                    EnemyKindWord(kind), stage, r.attempt, OutcomeWord(r.fight.outcome), r.fight.time,
                    r.fight.kills, r.fight.coins, r.fight.xp, r.level);
                out << line;
            }
            // PlayStage returns true for a lost stage too, so the last attempt's outcome decides
            // whether the career goes on.
            if (_results.back().fight.outcome != FightResult::Outcome::Won) {
                out << "career ends: " << EnemyKindWord(kind) << " stage " << stage << " not won in "
                    << _options.attempts << " attempts\n";
                return true;
            }
        }
    _finished = true;
    return true;
}

// Each step runs only if its window or scene is showing, so a saved game that is past them goes
// straight on to the stages.
bool Career::FirstStart(std::string& error) {
    if (Visible(*_runtime, POLICY_WINDOW)) {
        _stream->Apply({Kind::Toggle, POLICY_AUTHORIZED, "on"});
        _stream->Apply({Kind::Toggle, POLICY_HAS_READ, "on"});
        if (!Tap(POLICY_CONFIRM)) return error = "the privacy window would not close", false;
        Frames(1);
    }
    if (Visible(*_runtime, NAME_WINDOW)) {
        _stream->Apply({Kind::Type, NAME_FIELD, _options.userName});
        Tap(NAME_CONFIRM);
        Frames(2);
        // Having left the menu counts as registered. Only a name window still open in the menu is
        // an error.
        if (Visible(*_runtime, NAME_WINDOW) && _runtime->sceneName() == SCENE_MENU)
            return error = "the user name was not registered (is the backend reachable?)", false;
    }
    // Registration sends a new player to the tutorial: play it, then back to the menu.
    if (_runtime->sceneName() == SCENE_TUTORIAL) {
        // The outcome is kept apart from the stage results and not checked, so a lost tutorial
        // does not end the career.
        _tutorial = PlayFight(*_stream, *_bot, _options.frameTime, _options.timeLimit);
        if (!ToMenu(error)) return false;
    }
    return true;
}

// Works after a win, a loss or a timeout, when no result window may be showing. Either way the
// scene name is checked at the end.
bool Career::ToMenu(std::string& error) {
    const std::string button = ButtonLabelled(*_runtime, LABEL_MENU);
    if (!button.empty() && Tap(button)) {
        // The load happens at the end of this frame; the menu starts in the next.
        Frames(2);
    } else {
        // No way back on the screen: the front end starts the menu, as a restart of the game would.
        _stream->LoadScene(SCENE_MENU);
        Frames(1);
    }
    if (_runtime->sceneName() != SCENE_MENU) return error = "could not get back to the menu", false;
    return true;
}

void Career::Shop() {
    Shopper shopper(*_stream);
    shopper.Visit();
}

// Returns true once the stage is won or its attempts are used up, and false only when the stage
// cannot be started or the menu cannot be reached again.
bool Career::PlayStage(int kind, int stage, std::string& error) {
    const std::string button = MENU_STAGE_PREFIX + std::to_string(stage);
    for (int attempt = 1; attempt <= _options.attempts; ++attempt) {
        // Shopping comes before retries too, so coins earned in a lost fight can help the next
        // attempt. The hook runs after it and sees the purchases.
        Shop();
        if (beforeStage) beforeStage(kind, stage, *_runtime);
        Tap(MENU_WORLD_TOUR);
        Tap(MENU_KIND_PREFIX + std::string(EnemyKindWord(kind)));
        // The stage's button is checked only after the two taps that lead to it, as a stage not
        // yet opened has no usable button.
        if (!Usable(*_runtime, button))
            return error =
                       std::string(EnemyKindWord(kind)) + " stage " + std::to_string(stage) + " is not open",
                   false;
        Tap(button);
        Frames(1);
        // A started stage has replaced the menu by the end of that one frame, so still being in
        // the menu means the tap did not work.
        if (_runtime->sceneName() == SCENE_MENU)
            return error = std::string(EnemyKindWord(kind)) + " stage " + std::to_string(stage) +
                           " did not start",
                   false;
        StageResult r;
        r.kind = kind;
        r.stage = stage;
        r.attempt = attempt;
        r.fight = PlayFight(*_stream, *_bot, _options.frameTime, _options.timeLimit);
        r.level = std::max(1, _runtime->prefs().GetInt(KEY_LVL));
        r.money = _runtime->prefs().GetInt(KEY_MONEY);
        // Stored before the way back is tried, so results() keeps the fight even if ToMenu fails.
        _results.push_back(r);
        if (!ToMenu(error)) return false;
        if (r.fight.outcome == FightResult::Outcome::Won) return true;
    }
    return true;
}

}  // namespace game
