#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/bot/AutoPlayer.h"
#include "app/session/RunOptions.h"
#include "platform/store/SaveStore.h"

namespace engine {
class Content;
}

namespace game {

class InputStream;

struct AutoplayOptions {
    std::string scene;
    int runs = 1;
    std::uint64_t seed = 1;
    float frameTime = 1.f / 60.f;
    double timeLimit = 600.0;  // game seconds before a run counts as a timeout
    std::string record;        // a replay file of the run (one run only)
    Skill skill = Skill::Expert;
};

struct FightResult {
    enum class Outcome { Won, Lost, Timeout };
    Outcome outcome = Outcome::Timeout;
    double time = 0.0;  // game seconds until the result window showed (or the limit)
    int kills = 0;
    int coins = 0;  // what the save store gained
    int xp = 0;
};

const char* OutcomeWord(FightResult::Outcome outcome);

// The keys a first start of the menu writes, where the store lacks them: fighting scenes read
// their stage, level and portal count from these.
void FirstStartKeys(engine::SaveStore& store);

// Lets the bot play the fighting scene that is loaded until it is decided: the result window
// shows (after a win the bot still collects what lies about) or the time limit passes.
FightResult PlayFight(InputStream& stream, AutoPlayer& bot, float frameTime, double timeLimit);

// The saved game of the data folder `options.dataDir`, read under the folder's lock and never
// written: the store autoplay runs start from. False with the reason (a folder another copy
// holds, or one that cannot be made).
bool ReadSavedStore(std::shared_ptr<const engine::Content> content, const RunOptions& options,
                    std::vector<engine::SaveStore::Entry>& store, std::string& error);

// --autoplay: every run starts from `store` with seed + run - 1 on a runtime of its own, so a bot
// run never changes the player's save. Prints one result line and one "hash HEX" line per run;
// returns the exit code.
int RunAutoplay(std::shared_ptr<const engine::Content> content, const AutoplayOptions& options,
                std::vector<engine::SaveStore::Entry> store, std::ostream& out);

}  // namespace game
