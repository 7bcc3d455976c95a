#include "app/CommandLine.h"

#include <algorithm>

#include "app/bot/AutoPlayer.h"
#include "app/text/NumberText.h"

namespace game {

std::string Usage() {
    return std::string(
               "usage: tollivar [OPTION]...                         play in a window\n"
               "       tollivar --screenshot FILE [--scene NAME] [--frames N] [OPTION]...\n"
               "       tollivar [--headless] --script FILE [OPTION]...   (without --headless: in a window)\n"
               "       tollivar --headless --autoplay SCENE [--runs N] [--skill S] [OPTION]...\n"
               "       tollivar --headless --career KIND [--stages N] [--skill S] [OPTION]...\n"
               "       tollivar --replay FILE [OPTION]...\n"
               "       tollivar --check-content [--content DIR]\n"
               "\n"
               "  --window WxH              the window's size (default 1280x720)\n"
               "  --fullscreen              start in full screen (F11 switches)\n"
               "  --scene NAME              the first scene (default MainMenu)\n"
               "  --screenshot FILE         run --frames frames of --scene without a display and save the\n"
               "                            last one as a PNG\n"
               "  --frames N                frames before the screenshot, 1 to 100000 (default 1)\n"
               "  --headless --script FILE  run a scenario script without a window; exit 0 when every check\n"
               "                            passed, 1 when one failed\n"
               "  --autoplay SCENE          let the bot play a fighting scene; one result line and one\n"
               "                            \"hash HEX\" line per run\n"
               "  --runs N                  how many autoplay runs, seeds N, N+1, ... (default 1)\n"
               "  --career KIND             let the bot play the world tour of Skeletons, Mummies, Zombies "
               "or\n"
               "                            Wolves from the menu, shopping between stages, on a fresh store\n"
               "                            or on the --data-dir folder (kept); exit 0 when every stage was\n"
               "                            won\n"
               "  --stages N                how many stages the career plays (default 10)\n"
               "  --skill S                 how well the bot plays: novice, casual or expert (default)\n"
               "  --record FILE             write a replay of the window's, the --script or the --autoplay "
               "run\n"
               "  --replay FILE             play a replay back; \"hash HEX\" comes last; exit 1 when the\n"
               "                            file is refused or the run ends in another state; it plays\n"
               "                            on a temporary save store of its own\n"
               "  --check-content           check every content file, print each error, exit 1 on any\n"
               "  --content DIR             the content folder (default: beside the binary, else the source\n"
               "                            tree's)\n"
               "  --data-dir DIR            the save store's folder (default: $XDG_DATA_HOME/tollivar, else\n"
               "                            ~/.local/share/tollivar; a headless run uses a fresh temporary\n"
               "                            folder instead, removed when it ends)\n"
               "  --seed N                  seed of the random source, 0 to 2^64-1 (default 1)\n"
               "  --backend URL             backend base URL (default: $TOLLIVAR_BACKEND_URL, else ") +
           TOLLIVAR_BACKEND_URL +
           ")\n"
           "  --backend-bin FILE        the tollivar-backend a script's `backend local` starts (default:\n"
           "                            the one beside this binary)\n"
           "  --ad-game-id ID           ad service game identifier (default: $TOLLIVAR_AD_GAME_ID, else " +
           TOLLIVAR_AD_GAME_ID +
           ")\n"
           "  --print-data-dir          print the game's data folder and exit\n"
           "  --help, -h                print this text and exit\n"
           "  --version                 print the version and exit\n"
           "Options take their value as the next word or after '=' (--seed=5).\n";
}

namespace {
// The options and whether each takes a value.
const std::vector<std::pair<std::string, bool>>& Options() {
    static const std::vector<std::pair<std::string, bool>> kOptions = {
        {"--help", false},           {"-h", false},
        {"--version", false},        {"--headless", false},
        {"--script", true},          {"--check-content", false},
        {"--print-data-dir", false}, {"--content", true},
        {"--data-dir", true},        {"--seed", true},
        {"--backend", true},         {"--backend-bin", true},
        {"--ad-game-id", true},      {"--window", true},
        {"--fullscreen", false},     {"--scene", true},
        {"--screenshot", true},      {"--frames", true},
        {"--autoplay", true},        {"--runs", true},
        {"--career", true},          {"--stages", true},
        {"--record", true},          {"--replay", true},
        {"--skill", true},
    };
    return kOptions;
}
}  // namespace

const std::vector<std::string>& OptionNames() {
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names;
        for (const auto& [name, value] : Options()) names.push_back(name);
        return names;
    }();
    return kNames;
}

std::string VersionLine() {
    return std::string("tollivar ") + TOLLIVAR_VERSION + "\n";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args, RunOptions defaults) {
    CommandLine cl;
    cl.runner = std::move(defaults);
    bool headless = false, check = false, printDataDir = false;
    for (std::size_t i = 0; i < args.size() && cl.error.empty(); ++i) {
        std::string option = args[i], value;
        bool inlineValue = false;
        if (option.rfind("--", 0) == 0) {
            if (const auto eq = option.find('='); eq != std::string::npos) {
                value = option.substr(eq + 1);
                option.resize(eq);
                inlineValue = true;
            }
        }
        const auto known = std::find_if(Options().begin(), Options().end(),
                                        [&](const auto& o) { return o.first == option; });
        if (known == Options().end()) {
            cl.error =
                option.rfind("-", 0) == 0 ? "unknown option " + option : "unexpected argument " + option;
            break;
        }
        std::string text;
        if (known->second) {
            // The value: after '=' or the next word.
            if (inlineValue)
                text = value;
            else if (i + 1 < args.size())
                text = args[++i];
            if (text.empty()) {
                cl.error = "option " + option + " needs a value";
                break;
            }
        } else if (inlineValue) {
            cl.error = "option " + option + " takes no value";
            break;
        }
        if (option == "--help" || option == "-h") {
            cl.action = CommandLine::Action::Help;
            return cl;
        }
        if (option == "--version") {
            cl.action = CommandLine::Action::Version;
            return cl;
        }
        if (option == "--headless") {
            headless = true;
        } else if (option == "--check-content") {
            check = true;
        } else if (option == "--print-data-dir") {
            printDataDir = true;
        } else if (option == "--script") {
            cl.script = text;
        } else if (option == "--content") {
            cl.contentDir = text;
        } else if (option == "--data-dir") {
            cl.runner.dataDir = text;
        } else if (option == "--backend") {
            cl.runner.backendUrl = text;
        } else if (option == "--backend-bin") {
            cl.runner.backendBinary = text;
        } else if (option == "--ad-game-id") {
            cl.runner.adGameId = text;
        } else if (option == "--autoplay") {
            cl.autoplay = text;
        } else if (option == "--career") {
            cl.career = text;
        } else if (option == "--skill") {
            cl.skill = text;
            if (!SkillByWord(text))
                cl.error = "--skill: expected novice, casual or expert, got \"" + text + "\"";
        } else if (option == "--replay") {
            cl.replay = text;
        } else if (option == "--record") {
            cl.runner.record = text;
        } else if (option == "--runs" || option == "--stages") {
            std::string reason;
            std::uint64_t& n = option == "--runs" ? cl.runs : cl.stages;
            if (!ParseCount(text, 100'000, n, reason) || n == 0)
                cl.error = option + ": " + (reason.empty() ? "expected at least 1" : reason);
        } else if (option == "--fullscreen") {
            cl.fullscreen = true;
        } else if (option == "--scene") {
            cl.scene = text;
        } else if (option == "--screenshot") {
            cl.screenshot = text;
        } else if (option == "--frames") {
            std::uint64_t n = 0;
            std::string reason;
            if (!ParseCount(text, 100000, n, reason) || n == 0)
                cl.error = "--frames: " + (reason.empty() ? std::string("at least 1") : reason);
            cl.frames = static_cast<long>(n);
        } else if (option == "--window") {
            const auto x = text.find('x');
            std::uint64_t w = 0, h = 0;
            std::string reason;
            if (x == std::string::npos || !ParseCount(text.substr(0, x), 16384, w, reason) ||
                !ParseCount(text.substr(x + 1), 16384, h, reason) || w < 160 || h < 90)
                cl.error = "--window: expected WIDTHxHEIGHT, at least 160x90, got " + text;
            cl.windowWidth = static_cast<int>(w);
            cl.windowHeight = static_cast<int>(h);
        } else if (option == "--seed") {
            std::string reason;
            if (!ParseCount(text, UINT64_MAX, cl.runner.seed, reason)) cl.error = "--seed: " + reason;
        }
    }
    if (!cl.error.empty()) return cl;
    const bool screenshot = !cl.screenshot.empty();
    const bool script = !cl.script.empty();
    const bool replay = !cl.replay.empty();
    const int runs = script + !cl.autoplay.empty() + !cl.career.empty() + replay;
    if (headless + check + printDataDir + screenshot > 1 ||
        (runs > 0 && (check || printDataDir || screenshot))) {
        cl.error = "choose one of --headless, --check-content, --print-data-dir and --screenshot";
    } else if (runs > 1) {
        cl.error = "choose one of --script, --autoplay, --career and --replay";
    } else if (headless && runs == 0) {
        cl.error = "--headless needs --script FILE, --autoplay SCENE or --career KIND";
    } else if (!headless && (!cl.autoplay.empty() || !cl.career.empty())) {
        cl.error = std::string(cl.autoplay.empty() ? "--career" : "--autoplay") + " runs with --headless";
    } else if (cl.runs != 1 && cl.autoplay.empty()) {
        cl.error = "--runs goes with --autoplay";
    } else if (!cl.skill.empty() && cl.autoplay.empty() && cl.career.empty()) {
        cl.error = "--skill goes with --autoplay or --career";
    } else if (cl.stages != 10 && cl.career.empty()) {
        cl.error = "--stages goes with --career";
    } else if (!cl.runner.record.empty() &&
               (replay || !cl.career.empty() || check || printDataDir || screenshot)) {
        cl.error = "--record goes with the window, --script or --autoplay";
    } else if (!cl.runner.record.empty() && cl.runs != 1) {
        cl.error = "--record holds one run: drop --runs";
    } else if (replay && !cl.runner.dataDir.empty()) {
        cl.error = "--replay plays on a temporary save store of its own: drop --data-dir";
    } else {
        cl.headless = headless;
        // A script without --headless runs the same way, its frames shown in the window.
        cl.action = replay                 ? CommandLine::Action::Replay
                    : !cl.autoplay.empty() ? CommandLine::Action::Autoplay
                    : !cl.career.empty()   ? CommandLine::Action::Career
                    : headless || script   ? CommandLine::Action::Headless
                    : check                ? CommandLine::Action::CheckContent
                    : printDataDir         ? CommandLine::Action::PrintDataDir
                    : screenshot           ? CommandLine::Action::Screenshot
                                           : CommandLine::Action::Game;
    }
    return cl;
}

}  // namespace game
