// tollivar: the game's front ends. --headless --script FILE runs a scenario; --check-content
// validates every content file.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/ContentLocator.h"
#include "app/GameTypes.h"
#include "app/ScenarioRunner.h"
#include "app/bot/Autoplay.h"
#include "app/bot/Career.h"
#include "state/Constants.h"
#include "platform/core/Content.h"
#include "platform/core/Runtime.h"
#include "platform/core/StateHash.h"
#include "app/Replay.h"
#include "platform/ui/RectTransform.h"

namespace {

void Usage() {
    std::cerr
        << "usage: tollivar [--content DIR] [--data-dir DIR] [--seed N] [--backend URL] [--ad-game-id ID]\n"
           "                [--headless --script FILE | --headless --autoplay SCENE [--runs N]\n"
           "                 | --headless --career KIND [--stages N]\n"
           "                 | --replay FILE | --check-content]  [--record FILE]\n";
}

std::string BackendBinaryBeside(const std::string& argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = argv0;
    return (exe.parent_path() / "tollivar-backend").string();
}

}  // namespace

int main(int argc, char** argv) {
    // A peer that closes a TLS connection must not end the game.
    std::signal(SIGPIPE, SIG_IGN);
    std::string contentDir, script;
    game::AutoplayOptions autoplay;
    std::string careerKind, replay;
    int careerStages = 10;
    bool headless = false, check = false;
    game::RunnerOptions options;
    if (const char* env = std::getenv("TOLLIVAR_BACKEND_URL")) options.backendUrl = env;
    if (const char* env = std::getenv("TOLLIVAR_AD_GAME_ID")) options.adGameId = env;
    options.backendBinary = BackendBinaryBeside(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--content")
            contentDir = value();
        else if (a == "--script")
            script = value();
        else if (a == "--autoplay")
            autoplay.scene = value();
        else if (a == "--record")
            options.record = autoplay.record = value();
        else if (a == "--replay")
            replay = value();
        else if (a == "--career")
            careerKind = value();
        else if (a == "--runs" || a == "--stages") {
            const std::string n = value();
            char* end = nullptr;
            const long count = std::strtol(n.c_str(), &end, 10);
            if (n.empty() || *end != '\0' || count < 1 || count > 100000) {
                std::cerr << a << " takes a number from 1 to 100000, not \"" << n << "\"\n";
                return 2;
            }
            (a == "--runs" ? autoplay.runs : careerStages) = static_cast<int>(count);
        } else if (a == "--headless")
            headless = true;
        else if (a == "--check-content")
            check = true;
        else if (a == "--data-dir")
            options.dataDir = value();
        else if (a == "--seed")
            options.seed = std::strtoull(value().c_str(), nullptr, 10);
        else if (a == "--backend")
            options.backendUrl = value();
        else if (a == "--ad-game-id")
            options.adGameId = value();
        else if (a == "--backend-bin")
            options.backendBinary = value();
        else {
            Usage();
            return 2;
        }
    }

    const std::string dir = game::LocateContent(contentDir, argv[0]);
    std::vector<engine::ContentError> errors;
    auto content = engine::Content::Load(dir, game::MakeTypeRegistry(), errors);
    engine::RectTransform::CheckContent(*content, errors);
    if (check) {
        for (const auto& e : errors) std::cout << e.ToString() << "\n";
        std::cout << content->SceneNames().size() << " scenes, " << content->TemplateNames().size()
                  << " templates, " << errors.size() << " errors\n";
        return errors.empty() ? 0 : 1;
    }
    if (!errors.empty()) {
        for (const auto& e : errors) std::cerr << e.ToString() << "\n";
        std::cerr << "content has " << errors.size() << " errors\n";
        return 1;
    }
    if (!replay.empty()) {
        if (!options.record.empty()) {
            std::cerr << "--replay plays a recording back; it does not record another\n";
            return 2;
        }
        game::ScenarioRunner runner(content, options, std::cout);
        return runner.RunReplay(replay) ? 0 : 1;
    }
    if (headless && !careerKind.empty()) {
        game::CareerOptions career;
        career.kind = -1;
        for (int kind = 0; kind < game::ENEMY_KIND_COUNT; ++kind)
            if (careerKind == game::EnemyKindWord(kind)) career.kind = kind;
        if (career.kind < 0) {
            std::cerr << "--career takes an enemy kind: Skeletons, Mummies, Zombies or Wolves\n";
            return 2;
        }
        career.stages = careerStages;
        career.seed = options.seed;
        career.backendUrl = options.backendUrl;
        career.backendBinary = options.backendBinary;
        game::Career run(content, career);
        std::string error;
        if (!run.Run(std::cout, error)) {
            std::cerr << "career: " << error << "\n";
            return 1;
        }
        std::cout << "hash " << game::HashHex(engine::StateHash(run.runtime())) << "\n";
        return run.finished() ? 0 : 1;
    }
    if (headless && !autoplay.scene.empty()) {
        autoplay.seed = options.seed;
        std::vector<engine::SaveStore::Entry> store;
        if (!options.dataDir.empty()) {
            game::ScenarioRunner runner(content, options, std::cout);
            store = runner.runtime().Prefs().All();
        }
        return game::RunAutoplay(content, autoplay, std::move(store), std::cout);
    }
    if (headless && !script.empty()) {
        game::ScenarioRunner runner(content, options, std::cout);
        return runner.RunFile(script) ? 0 : 1;
    }
    Usage();
    return 2;
}
