// tollivar: the game's front ends. --headless --script FILE runs a scenario; --check-content
// validates every content file.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/bot/AutoPlayer.h"
#include "app/bot/Autoplay.h"
#include "app/bot/Career.h"
#include "app/desktop/DesktopMain.h"
#include "app/script/ScenarioRunner.h"
#include "app/session/ContentLocator.h"
#include "app/session/GameTypes.h"
#include "app/session/Replay.h"
#ifdef __EMSCRIPTEN__
#include "app/web/WebMain.h"
#endif
#include "platform/base/DataDir.h"
#include "platform/core/Content.h"
#include "platform/core/Runtime.h"
#include "platform/ui/RectTransform.h"
#include "state/Constants.h"

namespace {

// The one piece of process-wide state: a signal handler can only leave a flag. The runner reads
// it between frames, stops, removes its temporary folder and stops the backend it started.
volatile std::sig_atomic_t gStopSignal = 0;

// Storing into a sig_atomic_t is among the few things allowed in a handler. The number itself is
// kept, not just a flag, because main raises the same signal again at the end.
extern "C" void OnStopSignal(int signal) {
    gStopSignal = signal;
}

// Called by main just before a scripted or replayed run, the runs that are given a pointer to
// gStopSignal to poll.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking wait (the backend's first line) ends at once.
    action.sa_flags = 0;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// The link in /proc gives the real path of the executable even when it was started through PATH or
// a symlink: /opt/game/tollivar leads to /opt/game/tollivar-backend. If the link can't be read,
// argv0 is used; a bare name there has no parent folder, so the result is relative to the current
// one.
std::string BackendBinaryBeside(const std::string& argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = argv0;
    return (exe.parent_path() / "tollivar-backend").string();
}

// Only 1 takes the singular, so zero reads "0 errors".
std::string Errors(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " error" : " errors");
}

// Returns 2, which lets a caller tell a bad command line from a run that failed with 1.
int Usage(const std::string& error) {
    std::cerr << "tollivar: " << error << "\n(tollivar --help lists the options)\n";
    return 2;
}

// The bot on one scene: every run starts from the save store of --data-dir when given (read, never
// written), else from a fresh one.
int Autoplay(std::shared_ptr<const engine::Content> content, const game::CommandLine& cl) {
    game::AutoplayOptions autoplay;
    autoplay.scene = cl.autoplay;
    autoplay.runs = static_cast<int>(cl.runs);
    autoplay.seed = cl.runner.seed;
    autoplay.record = cl.runner.record;
    // With no skill word the default of AutoplayOptions stays; Career below does the same with its
    // own options.
    if (!cl.skill.empty()) autoplay.skill = *game::SkillByWord(cl.skill);
    std::vector<engine::SaveStore::Entry> store;
    std::string error;
    if (!cl.runner.dataDir.empty() && !game::ReadSavedStore(content, cl.runner, store, error)) {
        // A folder another copy holds, or one that cannot be made: said, not a crash.
        std::cerr << "tollivar: " << error << "\n";
        return 1;
    }
    return game::RunAutoplay(std::move(content), autoplay, std::move(store), std::cout);
}

// Shared by the browser game, the window and the screenshot, so an option for windowed runs has to
// be copied here to reach them. Only the Screenshot action sets offscreen.
game::WindowRun WindowRunOf(const game::CommandLine& cl) {
    game::WindowRun run;
    run.options = cl.runner;
    run.scene = cl.scene;
    run.window.width = cl.windowWidth;
    run.window.height = cl.windowHeight;
    run.window.fullscreen = cl.fullscreen;
    run.offscreen = cl.action == game::CommandLine::Action::Screenshot;
    run.screenshot = cl.screenshot;
    run.frames = cl.frames;
    return run;
}

// Exits with 0 only when the career ran without error and was finished; a run that ends unfinished
// still prints its hash but returns 1. An unknown enemy kind counts as a usage error and returns
// 2.
int Career(std::shared_ptr<const engine::Content> content, const game::CommandLine& cl) {
    game::CareerOptions career;
    // -1 stands for no match: the loop compares the word with each kind's own, and a value still
    // negative afterwards means none fitted.
    career.kind = -1;
    for (int kind = 0; kind < game::ENEMY_KIND_COUNT; ++kind)
        if (cl.career == game::EnemyKindWord(kind)) career.kind = kind;
    if (career.kind < 0) return Usage("--career takes an enemy kind: Skeletons, Mummies, Zombies or Wolves");
    career.stages = static_cast<int>(cl.stages);
    career.seed = cl.runner.seed;
    career.backendUrl = cl.runner.backendUrl;
    career.backendBinary = cl.runner.backendBinary;
    career.dataDir = cl.runner.dataDir;
    if (!cl.skill.empty()) career.skill = *game::SkillByWord(cl.skill);
    game::Career run(std::move(content), career);
    std::string error;
    if (!run.Run(std::cout, error)) {
        std::cerr << "tollivar: career: " << error << "\n";
        return 1;
    }
    std::cout << "hash " << game::HashHex(game::GameStateHash(run.runtime())) << "\n";
    return run.finished() ? 0 : 1;
}

// The answers that need no content (--help, --version, --print-data-dir); -1 for any other run.
int Answer(const game::CommandLine& cl) {
    switch (cl.action) {
        case game::CommandLine::Action::Help:
            std::cout << game::Usage();
            return 0;
        case game::CommandLine::Action::Version:
            std::cout << game::VersionLine();
            return 0;
        case game::CommandLine::Action::PrintDataDir: {
            // A folder named on the command line wins over the default one, so this prints the
            // folder in effect for the given options.
            const std::string dir = cl.runner.dataDir.empty() ? engine::DefaultDataDir() : cl.runner.dataDir;
            if (dir.empty()) {
                std::cerr << "tollivar: no data folder: neither XDG_DATA_HOME nor a home folder is set\n";
                return 1;
            }
            std::cout << dir << "\n";
            return 0;
        }
        default:
            // Exit codes are zero or more, so main can take any negative result as "go on".
            return -1;
    }
}

}  // namespace

// Works in stages, each of which may end the process: parse, answer what needs no content, load
// and check the content, then hand over to one front end. The script and replay runs come last,
// because they alone need the stop signals and the screenshot command.
int main(int argc, char** argv) {
    // A peer that closes a TLS connection must not end the game.
    std::signal(SIGPIPE, SIG_IGN);
    // Environment values and the backend path are set before parsing, since the parser takes them
    // as its starting options.
    game::RunOptions defaults;
    if (const char* env = std::getenv("TOLLIVAR_BACKEND_URL")) defaults.backendUrl = env;
    if (const char* env = std::getenv("TOLLIVAR_AD_GAME_ID")) defaults.adGameId = env;
    defaults.backendBinary = BackendBinaryBeside(argv[0]);
    const game::CommandLine cl =
        game::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), defaults);
    // A parse error is reported before any action is looked at, so it wins even over a request for
    // help.
    if (!cl.error.empty()) return Usage(cl.error);
    if (const int code = Answer(cl); code >= 0) return code;

    const std::string dir = game::LocateContent(cl.contentDir, argv[0]);
    std::vector<std::string> errors;
    std::error_code ec;
    std::shared_ptr<const engine::Content> content;
    // The overload with an error code does not throw: a missing or unreadable path simply counts
    // as no folder and becomes an entry in the error list.
    if (std::filesystem::is_directory(dir, ec)) {
        std::vector<engine::ContentError> found;
        auto loaded = engine::Content::Load(dir, game::MakeTypeRegistry(), found);
        // Adds to the same list that loading filled, so one run reports both kinds of problem
        // together.
        engine::RectTransform::CheckContent(*loaded, found);
        content = std::move(loaded);
        for (const auto& e : found) errors.push_back(e.ToString());
    } else {
        errors.push_back(dir + ": no content folder");
    }
    const bool check = cl.action == game::CommandLine::Action::CheckContent;
    // Any content error ends every kind of run here, and a check ends here even without errors.
    // Past this block content is therefore set, and the front ends get it without a null test.
    if (check || !errors.empty()) {
        std::ostream& out = check ? std::cout : std::cerr;
        for (const auto& e : errors) out << e << "\n";
        // The summary must allow for null content: with no folder it reads "0 scenes, 0 templates,
        // 1 error", and the exit code is 1.
        if (check)
            out << (content ? content->SceneNames().size() : 0) << " scenes, "
                << (content ? content->TemplateNames().size() : 0) << " templates, " << Errors(errors.size())
                << "\n";
        else
            out << "content has " << Errors(errors.size()) << "\n";
        return errors.empty() ? 0 : 1;
    }

#ifdef __EMSCRIPTEN__
    if (cl.action == game::CommandLine::Action::Game) return game::RunWeb(WindowRunOf(cl), content);
#endif
    if (cl.action == game::CommandLine::Action::Game || cl.action == game::CommandLine::Action::Screenshot)
        return game::RunDesktop(WindowRunOf(cl), content);
    if (cl.action == game::CommandLine::Action::Autoplay) return Autoplay(content, cl);
    if (cl.action == game::CommandLine::Action::Career) return Career(content, cl);

    // A copy, because cl is const and the stop flag, the screenshot command and perhaps the window
    // are still to be added. All of this must be done before the runner is built from it.
    game::RunOptions options = cl.runner;
    options.stop = &gStopSignal;
    game::AddScreenshots(options, cl.windowWidth, cl.windowHeight);
    if (!cl.headless) game::ShowInWindow(options);
    CatchStopSignals();
    bool passed;
    {
        // The inner scope destroys the runner before the signal is raised again below; a default
        // signal ends the process without running destructors, so its cleanup would be lost.
        game::ScenarioRunner runner(content, options, std::cout);
        passed = cl.action == game::CommandLine::Action::Replay ? runner.RunReplay(cl.replay)
                                                                : runner.RunFile(cl.script);
    }
    if (gStopSignal) {
        // Cleaned up; end as the signal would have, so the caller sees what happened.
        const int signal = gStopSignal;
        // The default action has to be restored first, or raising would only set the flag again.
        // After SIGINT, for example, a shell then reports status 130, which is 128 + 2, rather
        // than a plain failure.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return passed ? 0 : 1;
}
