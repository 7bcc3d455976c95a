#pragma once

// The ad manager, the promotion and the backend client are the menu's objects; their names live
// with the menu's.
#include "menu/MenuNames.h"

namespace game {

// Names through which the ad manager, the rewards and the promotion find each other. Content
// must use them exactly.

// Objects found by name.
inline constexpr const char* OBJ_DOUBLE_UP = "DoubleUp";

// The ad manager's component and its routine that requesters start by name.
inline constexpr const char* TYPE_UNI_AD_NEW = "UniAdNew";
inline constexpr const char* ROUTINE_SHOW_REWARD_WHEN_READY = "ShowRewardWhenReady";

// Ad placements.
inline constexpr const char* PLACEMENT_VIDEO = "video";
inline constexpr const char* PLACEMENT_REWARDED_VIDEO = "rewardedVideo";
inline constexpr const char* PLACEMENT_BANNER = "banner";

// Debug log lines.
inline constexpr const char* LOG_AD_FAILED = "The ad did not finish due to an error.";
inline constexpr const char* LOG_LOAD_SUCCESS = "Load Success";
inline constexpr const char* LOG_POPUP_CLOSED = "Popup closed";

}  // namespace game
