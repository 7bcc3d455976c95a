#pragma once

#include <vector>

#include "platform/base/ContentError.h"

namespace engine {

class Content;

// Steps of the content loader that engine tests run on content built in code; game code loads
// content through Content::Load only.

// Every Animator in the content's templates and scenes must name a controller of its animation
// library.
void CheckAnimators(const Content& content, std::vector<ContentError>& errors);

}  // namespace engine
