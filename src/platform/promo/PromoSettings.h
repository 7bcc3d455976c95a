#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace engine {

class Content;
class Template;

// The promotion settings asset: display limits, per store an enabled flag and the descriptor link
// (filled in at run time), and the popup template. Content holds it as the root component of the
// template "CrossPromoSettings"; it is read, never spawned.
class PromoSettings : public Component {
public:
    static constexpr const char* TypeName = "PromoSettings";
    static void Reflect(TypeBuilder<PromoSettings>& b);

    // A copy of the asset's values; nullptr with a reason when the asset is missing.
    static std::unique_ptr<PromoSettings> Load(const Content& content, std::string& error);

    int nrOfTimesToShow = 5;
    bool doNotShowAfterImageClick = true;
    bool allowMultipleDisplaysPerSession = false;
    bool googlePlayEnabled = true;
    std::string googlePlayLink;
    bool appStoreEnabled = true;
    std::string appStoreLink;
    const Template* popup = nullptr;
};

}  // namespace engine
