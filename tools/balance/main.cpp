// tollivar-balance: the difficulty curve. A casual player's world tour, kind after kind, is the
// path; before each stage the novice, casual and expert bots play it from that saved state with
// several seeds. Prints the table and the targets, and writes them with data and plots to a
// folder (docs/).
//
//   tollivar-balance [--content DIR] [--runs N] [--out DIR] [--backend-bin FILE] [--jobs N]
//                    [--kinds N] [--stages N] [--no-arcade]

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/bot/AutoPlayer.h"
#include "app/bot/Autoplay.h"
#include "app/bot/Career.h"
#include "app/session/GameTypes.h"
#include "app/session/InputStream.h"
#include "app/session/Replay.h"
#include "app/text/NumberText.h"
#include "level/LevelNames.h"
#include "platform/base/Files.h"
#include "platform/core/Content.h"
#include "platform/core/Runtime.h"
#include "state/Constants.h"
#include "state/Keys.h"

namespace fs = std::filesystem;

namespace {

// The order fixes the meaning of the indexes below, which are used for Row::won, Row::times and
// Job::skill. Reordering one line without the other would swap the columns.
constexpr std::array<game::Skill, 3> SKILLS = {game::Skill::Novice, game::Skill::Casual, game::Skill::Expert};
constexpr int NOVICE = 0, CASUAL = 1, EXPERT = 2;
// A person who loses a stage tries again; the casual path gives up only after this many.
constexpr int CAREER_ATTEMPTS = 12;

// One scene to measure and one line of the table. main fills in the state and the attempts from
// the career, Measure adds the wins, times and run count, and the report functions then just read
// it.
struct Row {
    std::string scene;
    std::vector<engine::SaveStore::Entry> store;  // the state every run of the row starts from
    int level = 1;                                // the player's level then
    int money = 0;                                // and his coins
    // Stays 0 for a scene without career results, such as the arcade, and is then printed as "-".
    int attempts = 0;                             // the casual career's attempts at the stage
    std::array<int, 3> won{};                     // per skill
    std::array<std::vector<double>, 3> times;     // won runs' times; all runs' in an endless arena
    int runs = 0;

    bool endless() const { return scene.rfind("ArcEndless", 0) == 0; }
    // In percent, unrounded: 31 wins of 40 are 77.5. A row that was not run gives 0 instead of
    // dividing by zero.
    double rate(int skill) const { return runs ? 100.0 * won[skill] / runs : 0.0; }
    double median(int skill) const {
        // Sorts a copy, so the recorded times keep their order. With an even count the upper of
        // the middle two is taken: 10, 20, 30, 40 gives index 2, so 30.
        std::vector<double> t = times[skill];
        if (t.empty()) return 0.0;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
};

// One bot run of a scene from a saved state, on a runtime of its own.
game::FightResult Play(const std::shared_ptr<const engine::Content>& content, const Row& row,
                       game::Skill skill, std::uint64_t seed) {
    // The seed goes to the runtime and to the bot, and the runs share nothing but constant data,
    // which lets them go on side by side.
    engine::Runtime rt(content, {}, seed);
    rt.log().SetEcho(false);
    game::RestoreStore(rt.prefs(), row.store);
    game::FirstStartKeys(rt.prefs());
    game::InputStream stream(rt);
    game::AutoPlayer bot(seed, skill);
    stream.LoadScene(row.scene);
    // Sixty steps to a second of game time, and a stop at 600 s. The report's text names the 600
    // as well; keep them equal.
    return game::PlayFight(stream, bot, 1.f / 60.f, 600.0);
}

// Every skill's `runs` seeds of every row, on `jobs` threads; each run is independent, so the
// figures do not depend on the number of threads.
void Measure(const std::shared_ptr<const engine::Content>& content, std::vector<Row>& rows, int runs,
             int jobs) {
    // One run and the slot for its result. A slot is written by the one thread that drew its
    // index, so results need no lock.
    struct Job {
        std::size_t row;
        int skill, seed;
        game::FightResult result;
    };
    // Filled completely before the threads start, since growing it later could move the slots they
    // write to. With 40 runs a row makes 3 x 40 = 120 jobs.
    std::vector<Job> work;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int s = 0; s < static_cast<int>(SKILLS.size()); ++s)
            for (int i = 1; i <= runs; ++i) work.push_back({r, s, i, {}});
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back([&] {
            // The atomic increment gives an index to one thread alone. Threads draw a new job as
            // they finish one, so a few long runs do not hold up a fixed share.
            for (std::size_t i; (i = next++) < work.size();)
                work[i].result = Play(content, rows[work[i].row], SKILLS[work[i].skill],
                                      static_cast<std::uint64_t>(work[i].seed));
        });
    for (auto& t : threads) t.join();
    for (const Job& j : work) {
        Row& row = rows[j.row];
        row.runs = runs;
        const bool won = j.result.outcome == game::FightResult::Outcome::Won;
        row.won[j.skill] += won;
        // A lost run's time tells how long the bot lasted, not how long a win takes, so it is left
        // out. An endless arena is about lasting, so there it counts.
        if (won || row.endless()) row.times[j.skill].push_back(j.result.time);
    }
}

std::string Table(const std::vector<Row>& rows) {
    std::ostringstream out;
    out << "| scene | player level | coins | casual attempts | novice wins | casual wins | expert wins | "
           "casual median time (s) |\n";
    out << "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n";
    for (const Row& r : rows) {
        char line[300];
        std::snprintf(line, sizeof line, "| %s | %d | %d | %s | %.0f %% | %.0f %% | %.0f %% | %.1f |\n",
                      r.scene.c_str(), r.level, r.money,
                      r.attempts ? std::to_string(r.attempts).c_str() : "-", r.rate(NOVICE), r.rate(CASUAL),
                      r.rate(EXPERT), r.median(CASUAL));
        out << line;
    }
    return out.str();
}

// Null when the scene was not measured, as stage 10 after --stages 3; Targets uses this to leave a
// target out. The pointer is into rows, so do not add rows while holding it.
const Row* Find(const std::vector<Row>& rows, const std::string& scene) {
    for (const Row& r : rows)
        if (r.scene == scene) return &r;
    return nullptr;
}

// Serves as the scene's name to load and as the key that joins rows, career results and targets,
// so it must match the names of the levels.
std::string Stage(int stage, int kind) {
    return "Level" + std::to_string(stage) + game::EnemyKindWord(kind);
}

// The curve's targets, one line each: "met" or "NOT met" with the figures. Targets whose stages
// were not measured are left out.
std::string Targets(const std::vector<Row>& rows, int& met, int& total) {
    std::ostringstream out;
    char line[400];
    // Writes a line and counts it. met and total are added to, not reset, so the caller starts
    // them at 0.
    auto say = [&](bool ok, const std::string& what) {
        ++total;
        met += ok;
        out << "- " << (ok ? "met" : "**NOT met**") << ": " << what << "\n";
    };
    for (const std::string& scene :
         {std::string(game::SCENE_TUTORIAL), Stage(1, 0), Stage(2, 0), Stage(3, 0)})
        if (const Row* r = Find(rows, scene)) {
            std::snprintf(line, sizeof line, "novice wins %s in at least 80 %% of runs (%.0f %%)",
                          scene.c_str(), r->rate(NOVICE));
            // The unrounded rate decides. With 40 runs, 32 wins are 80.0 and meet the target; with
            // 1000 runs, 796 wins print as 80 % but miss it.
            say(r->rate(NOVICE) >= 80.0, line);
        }
    for (int kind = 0; kind < game::ENEMY_KIND_COUNT; ++kind)
        if (const Row* r = Find(rows, Stage(10, kind))) {
            std::snprintf(line, sizeof line, "casual wins %s in 40 to 80 %% of runs (%.0f %%)",
                          r->scene.c_str(), r->rate(CASUAL));
            // Both ends count: with 40 runs, 16 to 32 wins. The expert target below needs 38 of
            // 40.
            say(r->rate(CASUAL) >= 40.0 && r->rate(CASUAL) <= 80.0, line);
            std::snprintf(line, sizeof line, "expert wins %s in at least 95 %% of runs (%.0f %%)",
                          r->scene.c_str(), r->rate(EXPERT));
            say(r->rate(EXPERT) >= 95.0, line);
        }
    // Within a kind the casual rate may stay level or fall from stage to stage, but not rise.
    // Rates of 70, 75 and 60 break this once, at 70 < 75, and the breaks of a kind are gathered
    // into one line.
    for (int kind = 0; kind < game::ENEMY_KIND_COUNT; ++kind) {
        std::string harder;
        int pairs = 0;
        for (int stage = 1; stage < 10; ++stage) {
            const Row *a = Find(rows, Stage(stage, kind)), *b = Find(rows, Stage(stage + 1, kind));
            // A pair counts when both stages were measured. With --stages 1 there is none, and the
            // kind gets no line rather than an empty success.
            if (!a || !b) continue;
            ++pairs;
            if (a->rate(CASUAL) < b->rate(CASUAL)) {
                std::snprintf(line, sizeof line, "%s%s %.0f %% < %s %.0f %%", harder.empty() ? "" : "; ",
                              a->scene.c_str(), a->rate(CASUAL), b->scene.c_str(), b->rate(CASUAL));
                harder += line;
            }
        }
        if (pairs)
            say(harder.empty(), std::string("no ") + game::EnemyKindWord(kind) +
                                    " stage is harder for casual than the next one" +
                                    (harder.empty() ? "" : " (" + harder + ")"));
    }
    // A new kind should open easier than the one before it ended, which is why this starts at kind
    // 1. Equal rates do not meet the target.
    for (int kind = 1; kind < game::ENEMY_KIND_COUNT; ++kind) {
        const Row *first = Find(rows, Stage(1, kind)), *last = Find(rows, Stage(10, kind - 1));
        if (!first || !last) continue;
        std::snprintf(line, sizeof line, "%s is easier for casual than %s (%.0f %% > %.0f %%)",
                      first->scene.c_str(), last->scene.c_str(), first->rate(CASUAL), last->rate(CASUAL));
        say(first->rate(CASUAL) > last->rate(CASUAL), line);
    }
    return out.str();
}

// gnuplot is run without a shell, so the --out folder's name cannot become a command; inside the
// gnuplot script a path is a single-quoted string, where a quote is written twice.
std::string GnuplotString(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

int Plot(const std::string& script) {
    std::string e = "-e";
    std::string name = "gnuplot";
    std::string body = script;
    char* args[] = {name.data(), e.data(), body.data(), nullptr};
    pid_t pid = 0;
    // Returns an error number rather than -1. A gnuplot that cannot be started, is killed by a
    // signal or exits with an error gives a nonzero result.
    if (posix_spawnp(&pid, "gnuplot", nullptr, nullptr, args, environ) != 0) return 1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Each report file appears whole or not at all; a failure is said, not skipped.
bool Write(const fs::path& file, const std::string& bytes) {
    std::string error;
    if (engine::WriteOutputFile(file.string(), bytes, error)) return true;
    std::cerr << "tollivar-balance: " << error << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::string contentDir = TOLLIVAR_CONTENT_DIR, outDir = "docs", backendBin = TOLLIVAR_BACKEND_BIN;
    int runs = 40, jobs = 6, kinds = game::ENEMY_KIND_COUNT, stages = 10;
    bool arcade = true;
    const char* usage =
        "usage: tollivar-balance [--content DIR] [--runs N] [--out DIR] [--backend-bin FILE] [--jobs N]\n"
        "                        [--kinds N] [--stages N] [--no-arcade]\n";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The one flag without a value, so it is handled before the next word is asked for.
        if (a == "--no-arcade") {
            arcade = false;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << usage;
            return 2;
        }
        const std::string v = argv[++i];
        // A count out of its range or not a number is refused, not quietly replaced.
        auto count = [&](int hi, int& out) {
            std::uint64_t n = 0;
            std::string why;
            // A 0 is refused too; when why is empty the message names the range instead. out keeps
            // its default unless the number is accepted.
            if (!game::ParseCount(v, static_cast<std::uint64_t>(hi), n, why) || n < 1) {
                std::cerr << "tollivar-balance: " << a << ": "
                          << (why.empty() ? "expected a number from 1 to " + std::to_string(hi) : why)
                          << "\n";
                return false;
            }
            out = static_cast<int>(n);
            return true;
        };
        if (a == "--content")
            contentDir = v;
        else if (a == "--out")
            outDir = v;
        else if (a == "--backend-bin")
            backendBin = v;
        else if (a == "--runs") {
            if (!count(1000, runs)) return 2;
        } else if (a == "--jobs") {
            if (!count(64, jobs)) return 2;
        } else if (a == "--kinds") {
            if (!count(game::ENEMY_KIND_COUNT, kinds)) return 2;
        } else if (a == "--stages") {
            if (!count(10, stages)) return 2;
        } else {
            std::cerr << usage;
            return 2;
        }
    }
    std::vector<engine::ContentError> errors;
    std::shared_ptr<const engine::Content> content(
        engine::Content::Load(contentDir, game::MakeTypeRegistry(), errors));
    if (!errors.empty()) {
        for (const auto& e : errors) std::cerr << e.ToString() << "\n";
        return 1;
    }

    // The tutorial as a new player meets it, then the casual player's world tour: each stage is
    // measured from the state his career reached before its first attempt.
    std::vector<Row> rows(1);
    rows[0].scene = game::SCENE_TUTORIAL;
    game::CareerOptions options;
    // kinds is a count and this an index: --kinds 1 gives 0, the first kind.
    options.kind = kinds - 1;
    options.stages = stages;
    options.attempts = CAREER_ATTEMPTS;
    options.skill = game::Skill::Casual;
    options.backendBinary = backendBin;
    game::Career career(content, options);
    career.beforeStage = [&](int kind, int stage, engine::Runtime& rt) {
        const std::string scene = Stage(stage, kind);
        // Relies on attempts at a stage following one another, so the last row is enough to
        // compare with. Returning keeps the state from before the first attempt, not the one a
        // lost try left behind.
        if (rows.back().scene == scene) return;  // a further attempt
        Row row;
        row.scene = scene;
        row.store = rt.prefs().All();
        row.level = std::max(1, rt.prefs().GetInt(game::KEY_LVL));
        row.money = rt.prefs().GetInt(game::KEY_MONEY);
        rows.push_back(std::move(row));
    };
    std::ostringstream log;
    std::string error;
    // False ends the program. A career that ran but did not get through is another case:
    // finished() is then false, the rows collected are still measured, and the log is added to the
    // output.
    if (!career.Run(log, error)) {
        std::cerr << "career: " << error << "\n";
        return 1;
    }
    // Attempts are numbered, so the highest one is their count: a stage lost twice and then won
    // gives 3.
    for (Row& row : rows)
        for (const game::StageResult& r : career.results())
            if (row.scene == Stage(r.stage, r.kind)) row.attempts = std::max(row.attempts, r.attempt);
    // The arcade at the state the tour ends in.
    if (arcade) {
        // Copied once, after Run, so that every arcade row starts from the same state.
        const auto final = career.runtime().prefs().All();
        for (const char* mode : {"ArcTower", "ArcEndless"})
            for (int kind = 0; kind < kinds; ++kind) {
                Row row;
                row.scene = mode + std::string(game::EnemyKindWord(kind));
                row.store = final;
                row.level = std::max(1, career.runtime().prefs().GetInt(game::KEY_LVL));
                row.money = career.runtime().prefs().GetInt(game::KEY_MONEY);
                rows.push_back(std::move(row));
            }
    }
    // Comes after the last row is added, because the jobs refer to rows by index and the threads
    // read them without a lock.
    Measure(content, rows, runs, jobs);

    int met = 0, total = 0;
    const std::string table = Table(rows), targets = Targets(rows, met, total);
    std::cout << table << "\n" << targets << "targets met: " << met << " of " << total << "\n";
    if (!career.finished()) std::cout << log.str();
    fs::create_directories(outDir);
    {
        std::ostringstream md;
        md << "# Balance report\n\nWritten by `tollivar-balance --runs " << runs
           << "` (the `balance` target). The path is a casual player's career: the `casual` bot plays the\n"
              "tutorial and the world tour of every kind in order from a fresh store, through the menu, "
              "shopping\n"
              "between stages and trying a lost stage again (up to "
           << CAREER_ATTEMPTS
           << " attempts). Before each stage the `novice`, `casual`\nand `expert` bots each play it " << runs
           << " times (seeds 1 to " << runs
           << ") from the state that career reached: the player's level\nand coins of the table. The "
              "tutorial is played from a fresh store. The towers and endless arenas are\nmeasured at the "
              "state the tour ends in; an endless arena is never won, its time is how long the casual bot\n"
              "survives (a run stops at 600 s).\n\n"
           << table << "\n## Targets\n\n"
           << targets << "\nTargets met: " << met << " of " << total << ".\n\n"
           << "![win rate per stage and skill](balance.png)\n\n![player level and coins over the "
              "career](career.png)\n";
        if (!career.finished()) md << "\nThe career did not get through:\n\n```\n" << log.str() << "```\n";
        if (!Write(fs::path(outDir) / "balance.md", md.str())) return 1;
    }
    const fs::path dat = fs::path(outDir) / "balance.dat", careerDat = fs::path(outDir) / "career.dat";
    {
        std::ostringstream out;
        // Endless arenas are left out, as their win rate is 0 by nature. They were added last, so
        // the index, which is the x of the plot, has no gaps. The plot picks columns by number: 2
        // is the label, 3 to 5 are the rates.
        out << "# index scene novice% casual% expert% level coins\n";
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].endless())
                out << i << " " << rows[i].scene << " " << rows[i].rate(NOVICE) << " " << rows[i].rate(CASUAL)
                    << " " << rows[i].rate(EXPERT) << " " << rows[i].level << " " << rows[i].money << "\n";
        if (!Write(dat, out.str())) return 1;
    }
    {
        std::ostringstream out;
        out << "# fight stage attempt won level coins\n";
        // Counts fights from 1, retries included. Columns 5 and 6, level and coins, are the ones
        // plotted against it.
        int i = 0;
        for (const game::StageResult& r : career.results())
            out << ++i << " " << Stage(r.stage, r.kind) << " " << r.attempt << " "
                << (r.fight.outcome == game::FightResult::Outcome::Won) << " " << r.level << " " << r.money
                << "\n";
        if (!Write(careerDat, out.str())) return 1;
    }
    const std::string png = (fs::path(outDir) / "balance.png").string(),
                      careerPng = (fs::path(outDir) / "career.png").string();
    // The single | runs both plots even when one fails; || would skip the second.
    const int plotted =
        Plot("set terminal png size 1400,600; set output " + GnuplotString(png) +
             "; set ylabel 'bot wins (%)'; set yrange [0:105]; set xtics rotate by 90 right font ',8';"
             " set key bottom left; set grid ytics; plot " +
             GnuplotString(dat.string()) +
             " using 1:4:xtic(2) with linespoints lw 2 title 'casual', '' using 1:3 with linespoints title "
             "'novice', '' using 1:5 with linespoints title 'expert'") |
        Plot("set terminal png size 1400,600; set output " + GnuplotString(careerPng) +
             "; set xlabel 'fight of the casual career'; set ylabel 'player level'; set y2label 'coins';"
             " set y2tics; set ytics nomirror; set key top left; plot " +
             GnuplotString(careerDat.string()) +
             " using 1:5 with steps lw 2 title 'player level', '' using 1:6 axes x1y2 with lines title "
             "'coins'");
    // Missing plots do not change the exit status: the report and the data files are already
    // written.
    if (plotted != 0) std::cerr << "no plot: gnuplot is not installed (scripts/setup installs it)\n";
    return 0;
}
