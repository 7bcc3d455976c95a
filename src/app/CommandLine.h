#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/script/ScenarioRunner.h"

namespace game {

// What `tollivar` was asked to do, read strictly: an unknown option, a missing value or a
// malformed number is an error, never a silent default.
struct CommandLine {
    enum class Action {
        Help,
        Version,
        PrintDataDir,
        CheckContent,
        Headless,
        Autoplay,
        Career,
        Replay,
        Game,
        Screenshot
    };
    Action action = Action::Game;
    std::string contentDir;  // empty: found beside the binary
    std::string script;
    bool headless = false;  // a script without --headless runs in the window
    std::string autoplay;   // --autoplay SCENE
    std::string career;     // --career KIND (its word)
    std::string skill;      // --skill novice|casual|expert (empty: expert)
    std::string replay;     // --replay FILE
    std::uint64_t runs = 1;
    std::uint64_t stages = 10;
    RunOptions runner;
    // The desktop game: window size, full screen, the first scene; an offscreen screenshot.
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    std::string scene = "MainMenu";
    std::string screenshot;
    long frames = 1;
    std::string error;  // set: print it, point at --help and exit 2
};

// args without the program name; `defaults` carries what the environment already set.
CommandLine ParseCommandLine(const std::vector<std::string>& args, RunOptions defaults);
// Every option, as --help and the README list them.
const std::vector<std::string>& OptionNames();
// The --help text.
std::string Usage();
std::string VersionLine();

}  // namespace game
