/*
 * Turns the three request values into the JSON text that connPHP posts as its api_data field.
 */
#include "online/DataBlock.h"

#include <nlohmann/json.hpp>

namespace game {

std::string DataBlock::ToJson() const {
    nlohmann::ordered_json json;
    json["val1"] = val1;
    json["val2"] = val2;
    json["val3"] = val3;
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace game
