#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/session/GameTypes.h"
#include "platform/core/Content.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "support/EngineRuntime.h"

namespace testing_support {

// The game's real content, loaded once per test process (read-only, shared by runtimes).
inline std::shared_ptr<const engine::Content> GameContent() {
    static std::shared_ptr<const engine::Content> content = [] {
        std::vector<engine::ContentError> errors;
        auto c = engine::Content::Load(TOLLIVAR_CONTENT_DIR, game::MakeTypeRegistry(), errors);
        return std::shared_ptr<const engine::Content>(c);
    }();
    return content;
}

// Content built in code by a test, on the full type registry.
inline std::shared_ptr<engine::Content> EmptyContent() {
    return std::make_shared<engine::Content>(game::MakeTypeRegistry());
}

}  // namespace testing_support
