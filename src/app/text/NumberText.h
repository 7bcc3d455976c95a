#pragma once

#include <cstdint>
#include <string>

namespace game {

// Numbers as a user types them on the command line or in a script: the whole word, nothing
// skipped, no wrap-around. False with a reason ("expected a whole number, got ...").
bool ParseCount(const std::string& text, std::uint64_t max, std::uint64_t& out, std::string& error);
bool ParseFinite(const std::string& text, float& out, std::string& error);

}  // namespace game
