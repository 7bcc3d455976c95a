#pragma once

#include <string>
#include <string_view>

#include "state/Constants.h"

namespace game {

// Object names, tags and scene-name parts through which the fighting scene's components find
// each other. Content must use these names exactly.

// Objects found by name.
inline constexpr const char* OBJ_GAME_MANAGER = "GameManager";
inline constexpr const char* OBJ_PLAYER = "Player";
inline constexpr const char* OBJ_START_PLACE = "StartPlace";
inline constexpr const char* OBJ_ENEMIES = "Enemies";

// The five spawners of an endless scene.
inline constexpr const char* OBJ_ENEMY_SPAWNERS[] = {"EnemySpawner1 (Boss)", "EnemySpawner2", "EnemySpawner3",
                                                     "EnemySpawner4", "EnemySpawner5"};

// Tags of the pickups and portals.
inline constexpr const char* TAG_COIN = "Coin";
inline constexpr const char* TAG_XP = "XP";
inline constexpr const char* TAG_PORTAL = "Portal";

// Animation parameters and events the level's components use.
inline constexpr const char* ANIM_IMPACT = "Impact";
inline constexpr const char* ANIM_DIE = "Die";
inline constexpr const char* ANIM_EVENT_HIT = "Hit";

// Scene names: a fighting scene learns its kind and its mode from them.
inline constexpr const char* SCENE_TUTORIAL = "Tutorial";
inline constexpr const char* SCENE_ARC_TOWER = "ArcTower";      // + kind word
inline constexpr const char* SCENE_ARC_ENDLESS = "ArcEndless";  // + kind word
inline constexpr const char* SCENE_WORLD_TOUR = "Level";        // + stage number + kind word
inline constexpr int WORLD_TOUR_STAGES = 10;
// A won stage whose name holds "5" + kind word opens that kind's arcade.
inline constexpr const char* SCENE_ARCADE_STAGE = "5";

// The kind of a scene named exactly prefix + kind word ("ArcEndlessZombies" with "ArcEndless"
// gives 2); -1 for any other name.
inline int KindOfSceneNamed(std::string_view scene, std::string_view prefix) {
    for (int kind = 0; kind < ENEMY_KIND_COUNT; ++kind)
        if (scene == std::string(prefix) + EnemyKindWord(kind)) return kind;
    return -1;
}

}  // namespace game
