#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/bot/Autoplay.h"

namespace engine {
class Content;
class Runtime;
}  // namespace engine

namespace game {

class InputStream;
class Session;

struct CareerOptions {
    int kind = 0;      // the last kind whose world tour is played; the ones before first
    int stages = 10;   // how many stages of each kind, in order
    int attempts = 3;  // tries per stage before the career gives up
    std::uint64_t seed = 1;
    float frameTime = 1.f / 60.f;
    double timeLimit = 600.0;   // game seconds per fight
    std::string backendUrl;     // empty: start the local backend
    std::string backendBinary;  // tollivar-backend, for the local backend
    // The save store's folder, played on and kept (the local backend's files in its backend/);
    // empty: a fresh temporary folder, removed at the end.
    std::string dataDir;
    std::string userName = "bot";
    Skill skill = Skill::Expert;
};

struct StageResult {
    int kind = 0;
    int stage = 0;
    int attempt = 0;
    FightResult fight;
    int level = 1;  // the player's level when the fight ended
    int money = 0;  // the coins he owned then
};

// A whole world-tour career through the menu, from a fresh store or the saved game of a data
// folder, as a person plays it: consent
// and a user name on the first start, the tutorial that follows, then stage after stage from the
// world tour's buttons, kind after kind (a kind opens when the one before is done), spending what
// the fights earn on potions and equipment between stages. Only the player's inputs reach the
// game.
class Career {
public:
    Career(std::shared_ptr<const engine::Content> content, CareerOptions options);
    ~Career();

    // Plays until the stages are won or a stage has used its attempts. False with a reason
    // when the career could not be played at all (no backend, a menu control missing).
    bool Run(std::ostream& out, std::string& error);

    const std::vector<StageResult>& results() const { return _results; }
    const FightResult& tutorial() const { return _tutorial; }
    engine::Runtime& runtime() { return *_runtime; }
    bool finished() const { return _finished; }  // every stage won

private:
    // The career's session: its folder and lock, the backend, the runtime on them.
    bool Open(std::string& error);
    bool Tap(const std::string& control);
    void Frames(int n);
    bool ToMenu(std::string& error);
    bool FirstStart(std::string& error);
    void Shop();
    bool PlayStage(int kind, int stage, std::string& error);

public:
    // Called before every attempt at a stage, in the menu: the balance report measures the stage
    // from this state.
    std::function<void(int kind, int stage, engine::Runtime& menu)> beforeStage;

private:
    std::shared_ptr<const engine::Content> _content;
    CareerOptions _options;
    std::unique_ptr<Session> _session;
    engine::Runtime* _runtime = nullptr;  // the session's
    InputStream* _stream = nullptr;       // the session's
    std::unique_ptr<AutoPlayer> _bot;
    std::vector<StageResult> _results;
    FightResult _tutorial;
    bool _finished = false;
};

}  // namespace game
