// tollivar-balance: how the bot fares on every fighting scene at the level it reaches by playing
// the world tour in order. Prints a table, writes it with its data and plot to a folder (docs/).
//
//   tollivar-balance [--content DIR] [--runs N] [--out DIR] [--backend-bin FILE]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "app/InputStream.h"
#include "app/Replay.h"
#include "app/bot/AutoPlayer.h"
#include "app/bot/Autoplay.h"
#include "app/bot/Career.h"
#include "platform/core/Content.h"
#include "platform/core/Runtime.h"
#include "state/Constants.h"
#include "state/Keys.h"

namespace fs = std::filesystem;

namespace {

struct Row {
    std::string scene;
    int level = 1;     // the player's level
    int attempts = 0;  // the career's attempts at the stage (world tour)
    int won = 0, runs = 0;
    double median = 0.0;  // of the won runs; of all runs for an endless arena (its survival time)
};

// `runs` bot runs of a scene from one saved state, on runtimes of their own.
Row Measure(const std::shared_ptr<const engine::Content>& content, const std::string& scene,
            const std::vector<engine::SaveStore::Entry>& store, int runs) {
    Row row;
    row.scene = scene;
    row.runs = runs;
    std::vector<double> times;
    const bool endless = scene.rfind("ArcEndless", 0) == 0;
    for (int i = 0; i < runs; ++i) {
        const auto seed = static_cast<std::uint64_t>(i + 1);
        engine::Runtime rt(content, {}, seed);
        rt.Log().SetEcho(false);
        game::RestoreStore(rt.Prefs(), store);
        game::InputStream stream(rt);
        game::AutoPlayer bot(seed);
        stream.LoadScene(scene);
        const game::FightResult r = game::PlayFight(stream, bot, 1.f / 60.f, 600.0);
        if (r.outcome == game::FightResult::Outcome::Won) ++row.won;
        if (endless || r.outcome == game::FightResult::Outcome::Won) times.push_back(r.time);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) row.median = times[times.size() / 2];
    for (const auto& e : store)
        if (e.key == game::KEY_LVL) row.level = std::max(1, e.i);
    return row;
}

std::string Table(const std::vector<Row>& rows) {
    std::ostringstream out;
    out << "| scene | player level | career attempts | bot wins | median time (s) |\n";
    out << "| --- | ---: | ---: | ---: | ---: |\n";
    for (const Row& r : rows) {
        char line[200];
        std::snprintf(line, sizeof line, "| %s | %d | %s | %d of %d | %.1f |\n", r.scene.c_str(), r.level,
                      r.attempts ? std::to_string(r.attempts).c_str() : "-", r.won, r.runs, r.median);
        out << line;
    }
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    std::string contentDir = TOLLIVAR_CONTENT_DIR, outDir = "docs", backendBin = TOLLIVAR_BACKEND_BIN;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--content")
            contentDir = v;
        else if (a == "--out")
            outDir = v;
        else if (a == "--backend-bin")
            backendBin = v;
        else if (a == "--runs")
            runs = std::max(1, std::atoi(v.c_str()));
        else {
            std::cerr
                << "usage: tollivar-balance [--content DIR] [--runs N] [--out DIR] [--backend-bin FILE]\n";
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

    // The world tour in order: each stage measured from the state the career reached before it.
    std::vector<Row> rows;
    game::CareerOptions options;
    options.kind = game::ENEMY_KIND_COUNT - 1;
    options.backendBinary = backendBin;
    game::Career career(content, options);
    career.beforeStage = [&](int kind, int stage, engine::Runtime& rt) {
        const std::string scene = "Level" + std::to_string(stage) + game::EnemyKindWord(kind);
        if (!rows.empty() && rows.back().scene == scene) return;  // a second attempt: measured already
        rows.push_back(Measure(content, scene, rt.Prefs().All(), runs));
    };
    std::ostringstream log;
    std::string error;
    if (!career.Run(log, error)) {
        std::cerr << "career: " << error << "\n";
        return 1;
    }
    for (Row& row : rows)
        for (const game::StageResult& r : career.results())
            if (row.scene == "Level" + std::to_string(r.stage) + game::EnemyKindWord(r.kind))
                row.attempts = std::max(row.attempts, r.attempt);
    // The arcade at the state the whole tour ends in.
    const auto final = career.runtime().Prefs().All();
    for (const char* mode : {"ArcTower", "ArcEndless"})
        for (int kind = 0; kind < game::ENEMY_KIND_COUNT; ++kind)
            rows.push_back(Measure(content, mode + std::string(game::EnemyKindWord(kind)), final, runs));

    const std::string table = Table(rows);
    std::cout << table << (career.finished() ? "the bot won the whole world tour in order\n" : log.str());
    fs::create_directories(outDir);
    {
        std::ofstream md(fs::path(outDir) / "balance.md");
        md << "# Balance report\n\nWritten by `tollivar-balance --runs " << runs
           << "` (the `balance` target): the autoplay bot plays the world tour of every kind in order\n"
              "from a fresh store, through the menu, shopping between stages. Before each stage, "
           << runs << " further bot runs\nof that stage start from the same saved state (seeds 1 to " << runs
           << "). The towers and endless arenas are measured\nat the state the whole tour ends in; an "
              "endless arena's time is how long the bot survives (a run stops at 600 s).\n\n"
           << table << "\n![bot time per scene](balance.png)\n";
    }
    {
        std::ofstream dat(fs::path(outDir) / "balance.dat");
        dat << "# index scene level wins runs median\n";
        for (std::size_t i = 0; i < rows.size(); ++i)
            dat << i << " " << rows[i].scene << " " << rows[i].level << " " << rows[i].won << " "
                << rows[i].runs << " " << rows[i].median << "\n";
    }
    const fs::path png = fs::path(outDir) / "balance.png";
    const std::string plot = "set terminal png size 1400,600; set output '" + png.string() +
                             "'; set style fill solid; set boxwidth 0.8; set ylabel 'median bot time (s)'; "
                             "set y2label 'player level';"
                             " set y2tics; set xtics rotate by 90 right font ',8'; set key top left;"
                             " plot '" +
                             (fs::path(outDir) / "balance.dat").string() +
                             "' using 1:6:xtic(2) with boxes title 'median time', '' using 1:3 axes x1y2 "
                             "with linespoints title 'player level'";
    const std::string command = "gnuplot -e \"" + plot + "\"";
    if (std::system(command.c_str()) != 0)
        std::cerr << "no plot: gnuplot is not installed (scripts/setup installs it)\n";
    return career.finished() ? 0 : 1;
}
