#pragma once

#include <memory>

#include "platform/EngineTypes.h"
#include "platform/core/Content.h"
#include "platform/core/Reflection.h"
#include "platform/core/Runtime.h"
#include "platform/store/MemorySaveStore.h"

namespace testing_support {

// The engine's own types and subsystems, without the game's: what an engine test builds on.
inline std::shared_ptr<engine::TypeRegistry> EngineTypes() {
    auto registry = std::make_shared<engine::TypeRegistry>();
    engine::RegisterEngineTypes(*registry);
    return registry;
}

// Content built in code by a test, on the engine's types.
inline std::shared_ptr<engine::Content> EngineContent() {
    return std::make_shared<engine::Content>(EngineTypes());
}

inline std::unique_ptr<engine::Runtime> MakeRuntime(std::shared_ptr<const engine::Content> content,
                                                    std::uint64_t seed = 1) {
    engine::Services services;
    services.store = std::make_unique<engine::MemorySaveStore>();
    auto rt = std::make_unique<engine::Runtime>(std::move(content), std::move(services), seed);
    rt->log().SetEcho(false);
    return rt;
}

}  // namespace testing_support
