/*
 * Turns the program's arguments into a CommandLine and writes the help from the same option table.
 * ParseCommandLine reads the words one by one through ReadOption, which looks each up in kOptions
 * and stores its value. Only when all are read does ChooseAction decide which run they ask for,
 * and each given option is then checked against the runs that take it. The first problem found
 * ends the parse with its text in the error field, so callers must look at that field before the
 * action.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "app/bot/AutoPlayer.h"
#include "app/text/NumberText.h"

namespace game {

namespace {

// What a run is, for the options that only some runs take.
enum Mode : unsigned {
    // A bit's position is also the index of its words in ModeList's kNames. A new mode needs its
    // name at the same position there, a higher kAnyMode and a higher bound in ModeList's loop.
    kWindow = 1u << 0,
    kScreenshot = 1u << 1,
    kScript = 1u << 2,
    kAutoplay = 1u << 3,
    kCareer = 1u << 4,
    kReplay = 1u << 5,
    kCheck = 1u << 6,
    kPrintDir = 1u << 7,
    // The eight bits together, 255. An option that leaves its modes at this value fits every run.
    kAnyMode = (1u << 8) - 1,
};

// The command line as read so far: the flags that choose the run besides its fields.
struct Reading {
    // Refers to the result that ParseCommandLine is building, so setters write straight into it.
    CommandLine& cl;
    // Kept apart from the fields because they only help ChooseAction to pick an action.
    bool check = false;
    bool printDataDir = false;
};

// Sets what an option sets from its value (empty for a flag); false with the reason.
using Setter = bool (*)(Reading& r, const std::string& text, std::string& error);

// One row of the option table. The rows are filled by position, so the order of these members
// matters, and a new one belongs at the end with a default. A row uses either set or one of the
// two member pointers, and ReadOption handles whichever is there.
struct Option {
    const char* name;
    const char* alias;  // another name for it, or nullptr
    const char* value;  // the value's word in the help, nullptr for a flag
    const char* help;
    Setter set;                     // or, for a value kept as it is written, one of:
    unsigned modes = kAnyMode;      // the runs that take it
    const char* outside = nullptr;  // why another run refuses it, when more than "goes with"
    // Names the field that receives the text, in CommandLine itself or, with runText, in its
    // runner options.
    std::string CommandLine::*text = nullptr;
    std::string RunOptions::*runText = nullptr;
};

// An option whose value is kept as written.
constexpr Option Kept(const char* name, const char* value, const char* help, std::string CommandLine::*text) {
    // The null after the help is the setter: such a value is stored without a check beyond not
    // being empty.
    return {name, nullptr, value, help, nullptr, kAnyMode, nullptr, text, nullptr};
}
constexpr Option KeptForRun(const char* name, const char* value, const char* help,
                            std::string RunOptions::*text, unsigned modes = kAnyMode,
                            const char* outside = nullptr) {
    return {name, nullptr, value, help, nullptr, modes, outside, nullptr, text};
}

// For options where zero makes no sense. A parse failure keeps ParseCount's reason, while a plain
// 0 gets its own.
bool Count(const std::string& text, std::uint64_t max, std::uint64_t& n, std::string& error) {
    if (!ParseCount(text, max, n, error)) return false;
    if (n == 0) error = "expected at least 1";
    return n > 0;
}

// Splits at the first x, so 1280x720 gives 1280 and 720. Each side may be at most 16384, and the
// fields change only after both sides have passed, so a refused size leaves the defaults alone.
bool Window(CommandLine& cl, const std::string& text, std::string& error) {
    const auto x = text.find('x');
    std::uint64_t w = 0, h = 0;
    std::string reason;
    if (x == std::string::npos || !ParseCount(text.substr(0, x), 16384, w, reason) ||
        !ParseCount(text.substr(x + 1), 16384, h, reason) || w < 160 || h < 90) {
        error = "expected WIDTHxHEIGHT, at least 160x90, got " + text;
        return false;
    }
    cl.windowWidth = static_cast<int>(w);
    cl.windowHeight = static_cast<int>(h);
    return true;
}

// Every option once: its names, its value, its help and what it sets. The help, the README's
// list and the reader all follow this table.
constexpr Option kOptions[] = {
    {"--window", nullptr, "WxH", "the window's size (default 1280x720)",
     [](Reading& r, const std::string& t, std::string& e) { return Window(r.cl, t, e); }},
    {"--fullscreen", nullptr, nullptr, "start in full screen (F11 switches)",
     [](Reading& r, const std::string&, std::string&) { return r.cl.fullscreen = true; }},
    Kept("--scene", "NAME", "the first scene (default MainMenu)", &CommandLine::scene),
    Kept("--screenshot", "FILE",
         "run --frames frames of --scene without a display and save the last one as a PNG",
         &CommandLine::screenshot),
    {"--frames", nullptr, "N", "frames before the screenshot, 1 to 100000 (default 1)",
     [](Reading& r, const std::string& t, std::string& e) {
         // Zero is read without an error by ParseCount, so it is refused separately here; the
         // highest accepted value is 100000.
         std::uint64_t n = 0;
         if (!ParseCount(t, 100'000, n, e)) return false;
         if (n == 0) e = "at least 1";
         r.cl.frames = static_cast<long>(n);
         return n > 0;
     }},
    {"--headless", nullptr, nullptr, "with --script: run the scenario script without a window",
     [](Reading& r, const std::string&, std::string&) { return r.cl.headless = true; }},
    Kept("--script", "FILE",
         "run a scenario script; exit 0 when every check passed, 1 when one failed (without --headless: "
         "in a window)",
         &CommandLine::script),
    Kept("--autoplay", "SCENE",
         "let the bot play a fighting scene; one result line and one \"hash HEX\" line per run",
         &CommandLine::autoplay),
    {"--runs", nullptr, "N", "how many autoplay runs, seeds N, N+1, ... (default 1)",
     [](Reading& r, const std::string& t, std::string& e) { return Count(t, 100'000, r.cl.runs, e); },
     kAutoplay},
    Kept("--career", "KIND",
         "let the bot play the world tour of Skeletons, Mummies, Zombies or Wolves from the menu, shopping "
         "between stages, on a fresh store or on the --data-dir folder (kept); exit 0 when every stage was "
         "won",
         &CommandLine::career),
    {"--stages", nullptr, "N", "how many stages the career plays (default 10)",
     [](Reading& r, const std::string& t, std::string& e) { return Count(t, 100'000, r.cl.stages, e); },
     kCareer},
    {"--skill", nullptr, "S", "how well the bot plays: novice, casual or expert (default)",
     [](Reading& r, const std::string& t, std::string& e) {
         // The word is stored before it is checked. The result relies on the reason being empty on
         // entry, which ReadOption ensures by passing a fresh string for each option.
         r.cl.skill = t;
         if (!SkillByWord(t)) e = "expected novice, casual or expert, got \"" + t + "\"";
         return e.empty();
     },
     kAutoplay | kCareer},
    KeptForRun("--record", "FILE", "write a replay of the window's, the --script or the --autoplay run",
               &RunOptions::record, kWindow | kScript | kAutoplay),
    Kept("--replay", "FILE",
         "play a replay back; \"hash HEX\" comes last; exit 1 when the file is refused or the run ends in "
         "another state; it plays on a temporary save store of its own",
         &CommandLine::replay),
    {"--check-content", nullptr, nullptr, "check every content file, print each error, exit 1 on any",
     [](Reading& r, const std::string&, std::string&) { return r.check = true; }},
    Kept("--content", "DIR", "the content folder (default: beside the binary, else the source tree's)",
         &CommandLine::contentDir),
    KeptForRun("--data-dir", "DIR",
               "the save store's folder (default: $XDG_DATA_HOME/tollivar, else ~/.local/share/tollivar; a "
               "headless run uses a fresh temporary folder instead, removed when it ends)",
               &RunOptions::dataDir, kAnyMode & ~kReplay,
               "--replay plays on a temporary save store of its own: drop --data-dir"),
    {"--seed", nullptr, "N", "seed of the random source, 0 to 2^64-1 (default 1)",
     [](Reading& r, const std::string& t, std::string& e) {
         // The limit is the largest 64-bit value, so every seed that fits the type is accepted, 0
         // included.
         return ParseCount(t, UINT64_MAX, r.cl.runner.seed, e);
     }},
    KeptForRun("--backend", "URL",
               "backend base URL (default: $TOLLIVAR_BACKEND_URL, else " TOLLIVAR_BACKEND_URL ")",
               &RunOptions::backendUrl),
    KeptForRun("--backend-bin", "FILE",
               "the tollivar-backend a script's `backend local` starts (default: the one beside this binary)",
               &RunOptions::backendBinary),
    KeptForRun("--ad-game-id", "ID",
               "ad service game identifier (default: $TOLLIVAR_AD_GAME_ID, else " TOLLIVAR_AD_GAME_ID ")",
               &RunOptions::adGameId),
    {"--print-data-dir", nullptr, nullptr, "print the game's data folder and exit",
     [](Reading& r, const std::string&, std::string&) { return r.printDataDir = true; }},
    {"--help", "-h", nullptr, "print this text and exit",
     [](Reading& r, const std::string&, std::string&) {
         r.cl.action = CommandLine::Action::Help;
         return true;
     }},
    {"--version", nullptr, nullptr, "print the version and exit",
     [](Reading& r, const std::string&, std::string&) {
         // The comma makes the setter return true after the assignment; the action itself is not a
         // bool.
         return r.cl.action = CommandLine::Action::Version, true;
     }},
};

// Matches whole names only, so a shortened name is unknown. The pointer leads into the static
// table and stays valid, which lets the caller collect the given options by address.
const Option* FindOption(const std::string& name) {
    for (const Option& o : kOptions)
        if (name == o.name || (o.alias && name == o.alias)) return &o;
    return nullptr;
}

// "the window, --script or --autoplay"
std::string ModeList(unsigned modes) {
    // In the order of the Mode bits: the name at index 3 belongs to 1u << 3.
    static const char* const kNames[] = {"the window", "--screenshot", "--script",        "--autoplay",
                                         "--career",   "--replay",     "--check-content", "--print-data-dir"};
    std::vector<std::string> names;
    for (unsigned bit = 0; bit < 8; ++bit)
        if (modes & (1u << bit)) names.push_back(kNames[bit]);
    std::string list;
    // The first name gets no separator, the last one " or " and those between a comma, so
    // kAutoplay | kCareer reads "--autoplay or --career".
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return list;
}

// The words of the help's left column: "--help, -h", "--seed N".
std::string Synopsis(const Option& o) {
    std::string s = o.name;
    if (o.alias) s += std::string(", ") + o.alias;
    if (o.value) s += std::string(" ") + o.value;
    return s;
}

// The help text wrapped to the width of a terminal, beside its option.
void AppendHelp(std::string& out, const Option& o) {
    // Help texts start at column 28, and lines are kept within 100 characters.
    constexpr std::size_t kColumn = 28, kWidth = 100;
    std::string line = "  " + Synopsis(o);
    // Pads to the help column but leaves at least one space, so a long synopsis pushes its first
    // line to the right instead of running into the text. "  --help, -h" has 12 characters and
    // gets 16 spaces.
    line.resize(std::max(line.size() + 1, kColumn), ' ');
    std::istringstream words(o.help);
    std::string word;
    bool first = true;
    while (words >> word) {
        // Counts the space before the word as well. The test on first lets a word too long for the
        // width stand on its line, where breaking again would only add blank lines.
        if (!first && line.size() + 1 + word.size() > kWidth) {
            out += line + "\n";
            // Continuation lines begin under the help text, not under the option's name.
            line = std::string(kColumn, ' ');
            first = true;
        }
        line += (first ? "" : " ") + word;
        first = false;
    }
    out += line + "\n";
}

}  // namespace

std::string Usage() {
    std::string out =
        "usage: tollivar [OPTION]...                         play in a window\n"
        "       tollivar --screenshot FILE [--scene NAME] [--frames N] [OPTION]...\n"
        "       tollivar [--headless] --script FILE [OPTION]...   (without --headless: in a window)\n"
        "       tollivar --headless --autoplay SCENE [--runs N] [--skill S] [OPTION]...\n"
        "       tollivar --headless --career KIND [--stages N] [--skill S] [OPTION]...\n"
        "       tollivar --replay FILE [OPTION]...\n"
        "       tollivar --check-content [--content DIR]\n"
        "\n";
    // The options appear in table order, so moving a row in kOptions moves it in the help.
    for (const Option& o : kOptions) AppendHelp(out, o);
    return out + "Options take their value as the next word or after '=' (--seed=5).\n";
}

const std::vector<std::string>& OptionNames() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // An alias follows its option's name directly.
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names;
        for (const Option& o : kOptions) {
            names.push_back(o.name);
            if (o.alias) names.push_back(o.alias);
        }
        return names;
    }();
    return kNames;
}

std::string VersionLine() {
    return std::string("tollivar ") + TOLLIVAR_VERSION + "\n";
}

namespace {

// Reads one option at args[i] (and its value), moving i past what it read; false with the error.
bool ReadOption(const std::vector<std::string>& args, std::size_t& i, Reading& r,
                std::vector<const Option*>& given) {
    std::string option = args[i], text;
    // Only words that begin with two dashes are split, at the first equals sign: --scene=a=b gives
    // the value a=b, while -h=x stays whole and is unknown.
    const auto eq = option.rfind("--", 0) == 0 ? option.find('=') : std::string::npos;
    if (eq != std::string::npos) {
        text = option.substr(eq + 1);
        option.resize(eq);
    }
    const Option* o = FindOption(option);
    std::string& error = r.cl.error;
    if (!o) {
        // A leading dash marks a mistyped option; anything else is a stray word, as no option here
        // takes free arguments.
        error = option.rfind("-", 0) == 0 ? "unknown option " + option : "unexpected argument " + option;
        return false;
    }
    // The comma stores the message and then returns false.
    if (!o->value && eq != std::string::npos) return error = "option " + option + " takes no value", false;
    // The value: after '=' or the next word.
    if (o->value && eq == std::string::npos && i + 1 < args.size()) text = args[++i];
    // Covers both an empty text after the equals sign and an option that ends the command line. A
    // following word is taken as the value even when it looks like an option itself.
    if (o->value && text.empty()) return error = "option " + option + " needs a value", false;
    // Recorded for the later mode check, which has to wait because the option that decides the run
    // may come after this one, as in --runs 5 --autoplay NAME.
    given.push_back(o);
    std::string why;
    // A repeated option overwrites the earlier value, so the last one counts.
    if (o->text) r.cl.*o->text = text;
    if (o->runText) r.cl.runner.*o->runText = text;
    if (!o->set || o->set(r, text, why)) return true;
    // Uses the table's name for the option, not the alias that may have been typed.
    error = std::string(o->name) + ": " + why;
    return false;
}

// Which run the options ask for; empty error when they ask for one.
CommandLine::Action ChooseAction(const Reading& r, std::string& error) {
    const CommandLine& cl = r.cl;
    // ReadOption refuses empty values, so a field with text in it means that its option was given.
    const bool screenshot = !cl.screenshot.empty(), script = !cl.script.empty(), replay = !cl.replay.empty();
    // Each condition adds 0 or 1, which gives the number of run kinds asked for.
    const int runs = script + !cl.autoplay.empty() + !cl.career.empty() + replay;
    // The first sum rejects two of the exclusive flags together, such as --headless with
    // --screenshot. The second part rejects a run kind beside any of them except --headless, so
    // --headless --script FILE passes with a sum of 1 and one run.
    if (cl.headless + r.check + r.printDataDir + screenshot > 1 ||
        (runs > 0 && (r.check || r.printDataDir || screenshot)))
        error = "choose one of --headless, --check-content, --print-data-dir and --screenshot";
    else if (runs > 1)
        error = "choose one of --script, --autoplay, --career and --replay";
    else if (cl.headless && runs == 0)
        error = "--headless needs --script FILE, --autoplay SCENE or --career KIND";
    else if (!cl.headless && (!cl.autoplay.empty() || !cl.career.empty()))
        error = std::string(cl.autoplay.empty() ? "--career" : "--autoplay") + " runs with --headless";
    // A script without --headless runs the same way, its frames shown in the window.
    return replay                  ? CommandLine::Action::Replay
           : !cl.autoplay.empty()  ? CommandLine::Action::Autoplay
           : !cl.career.empty()    ? CommandLine::Action::Career
           : cl.headless || script ? CommandLine::Action::Headless
           : r.check               ? CommandLine::Action::CheckContent
           : r.printDataDir        ? CommandLine::Action::PrintDataDir
           : screenshot            ? CommandLine::Action::Screenshot
                                   : CommandLine::Action::Game;
}

// Headless stands for every script run, also one shown in a window, so options marked kScript work
// in both.
unsigned ModeOf(CommandLine::Action action) {
    using A = CommandLine::Action;
    constexpr std::pair<A, unsigned> kModes[] = {
        {A::Screenshot, kScreenshot}, {A::Headless, kScript}, {A::Autoplay, kAutoplay},
        {A::Career, kCareer},         {A::Replay, kReplay},   {A::CheckContent, kCheck},
        {A::PrintDataDir, kPrintDir},
    };
    for (const auto& [a, mode] : kModes)
        if (a == action) return mode;
    // Game has no row and ends here. Help and Version do not get this far, because
    // ParseCommandLine returns as soon as it reads them.
    return kWindow;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, RunOptions defaults) {
    CommandLine cl;
    // Put in place before any option is read, so that an option given on the command line replaces
    // its default.
    cl.runner = std::move(defaults);
    Reading r{cl};
    std::vector<const Option*> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!ReadOption(args, i, r, given)) return cl;
        // Help and version win at once and later words are not read: --help --bogus prints the
        // help, while --bogus --help reports the unknown option.
        if (cl.action == CommandLine::Action::Help || cl.action == CommandLine::Action::Version) return cl;
    }
    const CommandLine::Action action = ChooseAction(r, cl.error);
    if (!cl.error.empty()) return cl;
    for (const Option* o : given) {
        // One shared bit is enough. In a career run --runs has kAutoplay, 8, against kCareer, 16;
        // the result is 0, and the error says that --runs goes with --autoplay.
        if (o->modes & ModeOf(action)) continue;
        cl.error = o->outside ? o->outside : std::string(o->name) + " goes with " + ModeList(o->modes);
        return cl;
    }
    // A replay file holds a single run, so --record with --runs 3 is refused, while --runs 1
    // passes.
    if (!cl.runner.record.empty() && cl.runs != 1) {
        cl.error = "--record holds one run: drop --runs";
        return cl;
    }
    // Set last, so a command line refused by the checks above does not carry the chosen run's
    // action.
    cl.action = action;
    return cl;
}

}  // namespace game
