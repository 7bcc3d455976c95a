#pragma once

#include <cstdint>
#include <string>

namespace game {

// Numbers as a user types them on the command line, in a script or a replay, and as the screen
// shows them, all on the engine's number rules: the whole word, plain decimal, no wrap-around.
// False with a reason ("expected a whole number, got ...").
bool ParseCount(const std::string& text, std::uint64_t max, std::uint64_t& out, std::string& error);
bool ParseInt(const std::string& text, int& out, std::string& error);
bool ParseFinite(const std::string& text, float& out, std::string& error);
// 16 hex digits, as a state hash is printed.
bool ParseHash(const std::string& text, std::uint64_t& out, std::string& error);

// A whole number the screen shows (a count, a price), or `otherwise` when the text is not one.
int ShownNumber(const std::string& text, int otherwise);

}  // namespace game
