#pragma once

// One fuzz input over the content loader, shared by the libFuzzer target and the bounded run in
// the unit tests. An input is a few content files: the text before the first "@@ PATH" line is
// scenes/Fuzz.json; each "@@ PATH" line starts a file of that path (sprites/..., templates/...,
// scenes/..., animations/..., sounds/...).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/session/GameTypes.h"
#include "platform/core/Content.h"
#include "platform/sprites/SpriteMesh.h"
#include "platform/synth/Synthesizer.h"

namespace fuzz {

inline std::vector<engine::ContentFile> SplitInput(std::string_view data) {
    constexpr std::size_t kMaxFiles = 64;
    std::vector<engine::ContentFile> files{{"scenes/Fuzz.json", ""}};
    std::size_t at = 0;
    while (at <= data.size()) {
        const std::size_t eol = std::min(data.find('\n', at), data.size());
        const std::string_view line = data.substr(at, eol - at);
        if (line.rfind("@@ ", 0) == 0 && files.size() < kMaxFiles)
            files.push_back({std::string(line.substr(3, 200)), ""});
        else
            files.back().text.append(line).append("\n");
        at = eol + 1;
    }
    return files;
}

// Loads one input; returns what is wrong with the outcome (empty when nothing is) and, if asked,
// how many content errors it had. Crashes, hangs and sanitizer reports are the fuzzer's own findings.
inline std::string CheckInput(std::string_view data, std::size_t* errorCount = nullptr) {
    static const std::shared_ptr<const engine::TypeRegistry> types = game::MakeTypeRegistry();
    const auto files = SplitInput(data);
    std::vector<engine::ContentError> errors;
    const auto content = engine::Content::LoadFiles(files, types, errors);
    if (errorCount) *errorCount = errors.size();
    // What loaded can be used: every sprite becomes triangles, every clip renders within its
    // limits (at a low rate, so that a long clip stays quick).
    for (const std::string& name : content->sprites().Names())
        engine::BuildSpriteMesh(*content->sprites().Find(name));
    constexpr int kRate = 200;
    for (const std::string& name : content->clips().Names()) {
        const engine::SynthClip& clip = *content->clips().Find(name);
        if (!engine::CheckClipLimits(clip).empty()) return "clip " + name + " loaded beyond its limits";
        const std::vector<float> samples = engine::Synthesize(clip, kRate);
        if (samples.size() > static_cast<std::size_t>(engine::kMaxClipSeconds * kRate) + 1)
            return "clip " + name + " rendered to " + std::to_string(samples.size()) + " samples";
        for (float v : samples)
            if (!(v >= -1.f && v <= 1.f)) return "clip " + name + " rendered a sample out of range";
    }
    // Every error is one readable line, however large the input.
    for (const auto& e : errors) {
        const std::string line = e.ToString();
        if (line.size() > 4096) return "an error line of " + std::to_string(line.size()) + " bytes";
        if (e.file.empty()) return "an error naming no file: " + line;
    }
    if (errors.size() > 200 * files.size()) return std::to_string(errors.size()) + " errors";
    return {};
}

}  // namespace fuzz
