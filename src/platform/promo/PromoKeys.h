#pragma once

namespace engine {

// The promotion package's own saved values and files.
inline constexpr const char* PROMO_KEY_GAME_NAME = "GameName";  // text: promoted game of the last descriptor
inline constexpr const char* PROMO_KEY_GAME_EXTRIES = "GameExtries";    // int: displays of that game
inline constexpr const char* PROMO_KEY_GAME_URL = "GameUrl";            // text: its store link
inline constexpr const char* PROMO_KEY_PROMO_CLICKED = "PromoClicked";  // int flag: its image was tapped
inline constexpr const char* PROMO_KEY_PICTURE_ID = "PictureID";        // text: file name of the stored image
// The last image, PNG-encoded whatever its name says, in the data folder.
inline constexpr const char* PROMO_IMAGE_FILE = "PromoImage.jpg";
// The settings asset: a template whose root carries PromoSettings.
inline constexpr const char* PROMO_SETTINGS_ASSET = "CrossPromoSettings";

}  // namespace engine
