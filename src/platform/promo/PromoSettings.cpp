/*
 * Finds the settings component on the root node of a template in the content and copies its stored
 * field values into a fresh object that the caller owns. The type registry supplies the type to
 * match, so PromoSettings must be registered before Load can succeed.
 */
#include "platform/promo/PromoSettings.h"

#include "platform/core/Content.h"
#include "platform/promo/PromoKeys.h"

namespace engine {

void PromoSettings::Reflect(TypeBuilder<PromoSettings>& b) {
    b.Field("nrOfTimesToShow", &PromoSettings::nrOfTimesToShow)
        .Field("doNotShowAfterImageClick", &PromoSettings::doNotShowAfterImageClick)
        .Field("allowMultipleDisplaysPerSession", &PromoSettings::allowMultipleDisplaysPerSession)
        .Field("googlePlayEnabled", &PromoSettings::googlePlayEnabled)
        .Field("googlePlayLink", &PromoSettings::googlePlayLink)
        .Field("appStoreEnabled", &PromoSettings::appStoreEnabled)
        .Field("appStoreLink", &PromoSettings::appStoreLink)
        .Field("popup", &PromoSettings::popup);
}

std::unique_ptr<PromoSettings> PromoSettings::Load(const Content& content, std::string& error) {
    const Template* asset = content.FindTemplate(PROMO_SETTINGS_ASSET);
    const TypeInfo* type = content.types().Find(TypeName);
    const Template::ComponentDesc* desc = nullptr;
    // Just the root node's components are searched; should two match, the later one wins because
    // the loop runs on.
    if (asset && type && !asset->nodes.empty())
        for (const auto& c : asset->nodes.front().components)
            if (c.type == type) desc = &c;
    if (!desc) {
        error = std::string("no promotion settings (") + PROMO_SETTINGS_ASSET + ")";
        return nullptr;
    }
    // A field the asset leaves out keeps its header default, so nrOfTimesToShow stays 5 unless the
    // asset sets it.
    auto settings = std::make_unique<PromoSettings>();
    // The asset's fields are plain values and template names: nothing refers into a scene.
    for (const auto& [field, value] : desc->fields) field->set(*settings, value);
    return settings;
}

}  // namespace engine
