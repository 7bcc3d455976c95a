#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/ContentError.h"
#include "platform/resources/AnimationController.h"

namespace engine {

// The animation controllers of one content folder, by name (the file name without ".json").
class AnimationLibrary {
public:
    // Loads every DIR/*.json; a missing folder is no error. Problems are added to errors.
    void LoadDirectory(const std::string& directory, std::vector<ContentError>& errors);
    // Parses one controller from JSON text; file names the source in messages.
    const AnimationController* LoadText(const std::string& name, const std::string& text,
                                        const std::string& file, std::vector<ContentError>& errors);

    const AnimationController* Find(const std::string& name) const;
    std::vector<std::string> Names() const;
    // For tests that build controllers in code.
    AnimationController& Add(const std::string& name);

private:
    std::map<std::string, std::unique_ptr<AnimationController>> _controllers;
};

}  // namespace engine
