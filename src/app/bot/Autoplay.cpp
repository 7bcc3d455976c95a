/*
 * Plays fighting scenes with the bot and reports how they ended. RunAutoplay builds a session and
 * runtime for each run, fills the store from the same entries, loads the scene and hands the input
 * stream to PlayFight. PlayFight then loops over view, decision, input and frame step until the
 * fight is decided. It loads no scene itself, so the caller must have done that first. The saved
 * entries come from ReadSavedStore, which copies them out of a data folder beforehand.
 */
#include "app/bot/Autoplay.h"

#include <algorithm>
#include <cstdio>

#include "app/bot/AutoPlayer.h"
#include "app/session/InputStream.h"
#include "app/session/Replay.h"
#include "app/session/Session.h"
#include "level/LevelManager.h"
#include "level/LevelNames.h"
#include "platform/core/Content.h"
#include "platform/core/Runtime.h"
#include "state/Constants.h"
#include "state/Keys.h"

namespace game {

namespace {

// After a win the bot keeps collecting for at most this long.
constexpr double COLLECT_AFTER_WIN = 4.0;

std::string Seconds(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", t);
    return buf;
}

}  // namespace

const char* OutcomeWord(FightResult::Outcome outcome) {
    switch (outcome) {
        case FightResult::Outcome::Won:
            return "won";
        case FightResult::Outcome::Lost:
            return "lost";
        default:
            return "timeout";
    }
}

// A stored 0 is treated like a lacking key and becomes 1. Other values stay, so a saved game keeps
// its progress.
void FirstStartKeys(engine::SaveStore& store) {
    auto initial = [&](const std::string& key) {
        if (store.GetInt(key) == 0) store.SetInt(key, 1);
    };
    initial(KEY_NUMBER_OF_PORTALS);
    for (int kind = 0; kind < ENEMY_KIND_COUNT; ++kind) {
        initial(KeyForKind(KEY_HIGHEST_STAGE, kind));
        initial(KeyForKind(KEY_HIGHEST_LEVEL, kind));
        initial(KeyForKind(KEY_HIGHEST_ARC_TOWER_SHOW, kind));
    }
}

FightResult PlayFight(InputStream& stream, AutoPlayer& bot, float frameTime, double timeLimit) {
    engine::Runtime& rt = stream.runtime();
    FightResult result;
    // Times in the result count from here, while the bot gets the runtime's own clock. In a fight
    // begun at 120 s, the frame at 125 s has now = 5, but Decide is given 125.
    const double start = rt.time().time;
    const int money = rt.prefs().GetInt(KEY_MONEY), xp = rt.prefs().GetInt(KEY_XP);
    double wonAt = -1.0;
    while (true) {
        const double now = rt.time().time - start;
        const FightView view = LookAtFight(rt);
        if (view.lost) {
            result.outcome = FightResult::Outcome::Lost;
            result.time = now;
            break;
        }
        // Only the first frame that shows the win sets the time. A win seen at 30 s with drops
        // collected until 33 s is reported as 30.
        if (view.won && wonAt < 0.0) wonAt = now;
        if (wonAt >= 0.0 && (view.drops.empty() || now - wonAt > COLLECT_AFTER_WIN)) {
            result.outcome = FightResult::Outcome::Won;
            result.time = wonAt;
            break;
        }
        if (now >= timeLimit) {
            result.outcome = FightResult::Outcome::Timeout;
            result.time = now;
            break;
        }
        stream.Apply(bot.Decide(view, rt.time().time));
        stream.Step(frameTime);
    }
    // The stream may go on to another scene, so no key may stay held after the fight.
    stream.Apply(bot.LetGo());
    if (engine::GameObject* manager = rt.Find(OBJ_GAME_MANAGER))
        if (const auto* level = manager->GetComponent<LevelManager>())
            result.kills = level->getKilledEnemies();
    // The store may already hold coins from before the fight, so only the difference counts: 1200
    // before and 1350 after give 150.
    result.coins = rt.prefs().GetInt(KEY_MONEY) - money;
    result.xp = rt.prefs().GetInt(KEY_XP) - xp;
    return result;
}

bool ReadSavedStore(std::shared_ptr<const engine::Content> content, const RunOptions& options,
                    std::vector<engine::SaveStore::Entry>& store, std::string& error) {
    try {
        Session session(Session::Folder::Given, options.dataDir);
        session.MakeFolder();
        if (!session.Lock(error)) return false;
        // The session ends with this call, so the entries are copied into the caller's vector.
        store = session.Start(std::move(content), engine::Services{}, options).prefs().All();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// Returns 2 for options that cannot be run, 1 when the recording cannot be finished and otherwise
// 0, even if fights were lost.
int RunAutoplay(std::shared_ptr<const engine::Content> content, const AutoplayOptions& options,
                std::vector<engine::SaveStore::Entry> store, std::ostream& out) {
    if (!content->FindScene(options.scene)) {
        out << "autoplay: no scene \"" << options.scene << "\"\n";
        return 2;
    }
    if (!options.record.empty() && options.runs != 1) {
        out << "autoplay: --record holds one run; drop --runs or give --runs 1\n";
        return 2;
    }
    std::vector<double> wonTimes;
    for (int run = 1; run <= options.runs; ++run) {
        // With seed 7, the third run uses 9, so it can be repeated alone as a single run with seed
        // 9.
        const std::uint64_t seed = options.seed + static_cast<std::uint64_t>(run - 1);
        // A bot's run keeps its store in memory: it has no folder.
        Session session(Session::Folder::None);
        engine::Runtime& rt =
            session.Adopt(std::make_unique<engine::Runtime>(content, engine::Services{}, seed));
        // The saved entries go in before the first-start keys, which then fill only what is still
        // 0. Both come before the scene is loaded, because the fight reads its stage and level
        // from the store.
        RestoreStore(rt.prefs(), store);
        FirstStartKeys(rt.prefs());
        if (!options.record.empty()) session.Record(seed);
        AutoPlayer bot(seed, options.skill);
        session.stream().LoadScene(options.scene);
        const FightResult r = PlayFight(session.stream(), bot, options.frameTime, options.timeLimit);
        const std::uint64_t hash = GameStateHash(rt);
        if (r.outcome == FightResult::Outcome::Won) wonTimes.push_back(r.time);
        out << "run " << run << " of " << options.runs << ": " << OutcomeWord(r.outcome) << ", time "
            << Seconds(r.time) << " s, kills " << r.kills << ", coins " << r.coins << ", xp " << r.xp << "\n";
        out << "hash " << HashHex(hash) << "\n";
        if (!options.record.empty()) {
            std::string error;
            if (!session.recorder().Finish(hash, options.record, error)) {
                out << "autoplay: " << error << "\n";
                return 1;
            }
        }
    }
    if (options.runs > 1) {
        std::sort(wonTimes.begin(), wonTimes.end());
        out << "won " << wonTimes.size() << " of " << options.runs;
        // Lost and timed-out runs are left out of the median. For an even count it takes the upper
        // of the middle two: 10, 20, 30 and 40 give index 2, so 30.
        if (!wonTimes.empty()) out << ", median time " << Seconds(wonTimes[wonTimes.size() / 2]) << " s";
        out << "\n";
    }
    return 0;
}

}  // namespace game
