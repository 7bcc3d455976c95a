/*
 * Feeds damaged content to fuzz::CheckInput, which must report no problem whatever the damage. An
 * input is one string: a scene's JSON, followed by further files, each introduced by a line of
 * "@@" and its path. Seeds() builds valid inputs from files on disk and Mutate() damages them. The
 * test first requires every seed to load without errors, then runs a chain of mutations from a
 * fixed random seed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "fuzz/ContentFuzzInput.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The game's palette alone: every sprite file but the one that defines it names its colours.
std::string PaletteFile() {
    // Both parse and at throw, so a missing or malformed palette ends the test instead of yielding
    // seeds without colours.
    const auto figures =
        nlohmann::json::parse(ReadFile(fs::path(TOLLIVAR_CONTENT_DIR) / "sprites/figures.json"));
    return "\n@@ sprites/palette.json\n" + nlohmann::json{{"palette", figures.at("palette")}}.dump();
}

// Seeds: the fixture scenes with the templates they use, and the game's animation controllers,
// sprite files (with the palette) and sound clips.
std::vector<std::string> Seeds() {
    const fs::path level = fs::path(TOLLIVAR_SOURCE_DIR) / "tests/fixtures/level";
    // Every scene gets all the templates, so whichever ones it names are present in the same
    // input.
    std::string templates;
    for (const auto& e : fs::directory_iterator(level / "templates"))
        templates += "\n@@ templates/" + e.path().filename().string() + "\n" + ReadFile(e.path());
    std::vector<std::string> seeds;
    for (const auto& e : fs::directory_iterator(level / "scenes"))
        seeds.push_back(ReadFile(e.path()) + templates);
    const fs::path content(TOLLIVAR_CONTENT_DIR);
    for (const char* folder : {"animations", "sprites", "sounds"})
        for (const auto& e : fs::directory_iterator(content / folder))
            seeds.push_back("{\"objects\": []}\n@@ " + std::string(folder) + "/" +
                            e.path().filename().string() + "\n" + ReadFile(e.path()) +
                            (folder == std::string("sprites") ? PaletteFile() : ""));
    // Directory order is unspecified. Sorting keeps a seed's place in the list independent of it,
    // since seeds are later chosen by index.
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

// Mutations that reach the loader's corners: JSON's own characters, the numbers and shapes that
// broke it before, and copies of a piece of the input (which builds nesting and repetition).
std::string Mutate(std::string s, const std::vector<std::string>& seeds, std::mt19937_64& rng) {
    static const char* const kTokens[] = {"{",
                                          "}",
                                          "[",
                                          "]",
                                          ",",
                                          ":",
                                          "\"",
                                          "null",
                                          "true",
                                          "1e400",
                                          "1e300",
                                          "-1",
                                          "18446744073709551615",
                                          "4294967298",
                                          "0.5",
                                          "\"children\":[",
                                          "{\"template\":\"B0\"}",
                                          "{\"ref\":\"\"}",
                                          "\"components\":[",
                                          "{\"type\":\"Text\",\"text\":\"x\"}",
                                          "\"override\":{\"\":{}}",
                                          "\n@@ templates/B0.json\n",
                                          "1e39",
                                          "\"tempo\":1,",
                                          "B5:100000 ",
                                          "C4:1e30 ",
                                          "\"release\":10,",
                                          "\"polygon\":[[0,0],[1,0],[",
                                          "{\"circle\":[0.1,0.1],\"radius\":0.1,\"fill\":\"#000000\"}",
                                          "\n@@ sprites/S.json\n",
                                          "\n@@ sounds/C.json\n"};
    // Gives 0 to n - 1, and 0 for n == 0, where the modulo would divide by zero. That 0 is no
    // valid index into an empty string, so writes to s check for emptiness first.
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < steps; ++k) {
        // May equal s.size(), which insert, erase and substr all accept as a position; an
        // insertion there appends.
        const std::size_t at = pick(s.size() + 1);
        switch (rng() % 6) {
            case 0:
                // Any byte value can come out, including ones that are not valid UTF-8.
                if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng());
                break;
            case 1:
                s.insert(at, kTokens[pick(std::size(kTokens))]);
                break;
            case 2:
                s.erase(at, pick(32));
                break;
            case 3: {  // repeat a piece a few times
                // Copied out first, because the insertions shift s. Up to seven copies go in at
                // the same spot: a piece "[" can become eight in a row.
                const std::string piece = s.substr(at, pick(64));
                for (int r = static_cast<int>(rng() % 8); r > 0; --r) s.insert(at, piece);
                break;
            }
            case 4: {  // splice in a piece of another seed
                // Needs at least one seed; the test asserts that before it mutates anything.
                const std::string& other = seeds[pick(seeds.size())];
                const std::size_t from = pick(other.size());
                s.insert(at, other.substr(from, pick(256)));
                break;
            }
            default:
                // Overwrites one character with one of eleven that carry meaning in JSON, which
                // tends to break structure while keeping the length.
                if (!s.empty()) s[pick(s.size())] = "{}[]\",:0-e."[pick(11)];
        }
    }
    // Damage accumulates over many runs and copies make the input grow, so it is cut at 1 MiB.
    return s.size() > (1u << 20) ? s.substr(0, 1u << 20) : s;
}

}  // namespace

// Brief here; longer runs with TOLLIVAR_FUZZ_RUNS=N, or the libFuzzer target (README).
TEST(ContentFuzz, MutatedContentGivesErrorsNeverACrash) {
    const char* env = std::getenv("TOLLIVAR_FUZZ_RUNS");
    // Text that is not a number gives 0 runs; the seeds are still checked.
    const long runs = env ? std::atol(env) : 600;
    const auto seeds = Seeds();
    ASSERT_FALSE(seeds.empty());
    std::mt19937_64 rng(20261223);
    for (const auto& seed : seeds) {
        std::size_t errors = 0;
        ASSERT_EQ(fuzz::CheckInput(seed, &errors), "");
        // Errors in an undamaged seed are a fault in the content, not in the loader. The seed is
        // loaded again to list each message, and the test stops there.
        if (errors == 0) continue;
        std::vector<engine::ContentError> all;
        engine::Content::LoadFiles(fuzz::SplitInput(seed), game::MakeTypeRegistry(), all);
        for (const auto& e : all) ADD_FAILURE() << "a seed must be valid content: " << e.ToString();
        return;
    }
    std::string current = seeds[0];
    for (long run = 0; run < runs; ++run) {
        // Mostly keep mutating the last input so damage accumulates; now and then start afresh.
        if (rng() % 8 == 0) current = seeds[rng() % seeds.size()];
        current = Mutate(current, seeds, rng);
        const std::string problem = fuzz::CheckInput(current);
        // The whole chain since the last fresh start led to this input, so the failure prints the
        // input itself, up to 2000 characters.
        ASSERT_EQ(problem, "") << "run " << run << ", input:\n" << current.substr(0, 2000);
    }
    std::cout << "content fuzz: " << runs << " runs\n";
}
