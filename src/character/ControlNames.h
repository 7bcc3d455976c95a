#pragma once

#include <cstddef>
#include <string_view>

namespace game {

// Names the character controllers rely on. Scenes and the rig's animation set must use them
// exactly.

// The limits of an enemy's walking area, found by name in the arcade scenes.
inline constexpr const char* OBJ_STOPPER_LEFT = "StopperLeft";
inline constexpr const char* OBJ_STOPPER_RIGHT = "StopperRight";

// Animation parameters the controllers set or read.
inline constexpr const char* ANIM_READY = "Ready";
inline constexpr const char* ANIM_RUN = "Run";
inline constexpr const char* ANIM_JUMP = "Jump";
inline constexpr const char* ANIM_JAB = "Jab";
inline constexpr const char* ANIM_SLASH = "Slash";
inline constexpr const char* ANIM_CAST = "Cast";
inline constexpr const char* ANIM_DEAD = "Dead";

// Clips of the rig's melee animation set: a swing arms the enemy's weapon volume; a ready clip
// tells that a swing has finished.
inline constexpr const char* CLIPS_SWING[] = {"SlashMelee1H", "JabMelee1H",       "SlashMelee2H",
                                              "JabMelee2H",   "SlashMeleePaired", "JabMeleePaired"};
inline constexpr const char* CLIPS_READY[] = {"ReadyMelee1H", "ReadyMelee2H"};

template <std::size_t N>
bool IsOneOfClips(std::string_view clip, const char* const (&clips)[N]) {
    for (const char* c : clips)
        if (clip == c) return true;
    return false;
}

}  // namespace game
