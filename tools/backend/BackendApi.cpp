/*
 * Turns a method name and a JSON record of up to three texts into one operation on the user store,
 * and wraps the outcome in a JSON envelope. Call reads the record, checks lengths and number
 * formats, runs the matching operation and answers through Success or Failure, which both build on
 * Reply. Methods that find a user by name come first; the rest share an id parsed once, whose
 * place in the record depends on the method. The client reads some answers by exact text or
 * character position, so their format must not change. Exceptions from the store are not caught
 * here and reach the caller.
 */
#include "BackendApi.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <optional>

#include "BackendStore.h"

namespace backend {

namespace {

// The client accepts updates only on these exact texts.
constexpr const char* kUpdated = "SUCCESS";
constexpr const char* kTouched = "Last Connection Update SUCCESS";
// Sent as a text in a successful reply: an unknown name is an answer, not an error.
constexpr const char* kNoUser = "null";
constexpr size_t kMaxNameBytes = 96;  // 24 UTF-16 units on the client, up to 4 bytes each
constexpr int kHighscoreRows = 100;

struct Values {
    std::string val1;
    std::string val2;
    std::string val3;
};

// Keys that are absent leave their text empty and other keys are ignored, so {} is accepted. A
// value of another type, as in {"val1":5}, rejects the whole record.
std::optional<Values> ReadValues(const std::string& apiData) {
    // With exceptions turned off, malformed input gives a discarded value, which is not an object
    // and so fails the next check.
    auto json = nlohmann::json::parse(apiData, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    Values values;
    for (auto [key, out] :
         {std::pair{"val1", &values.val1}, {"val2", &values.val2}, {"val3", &values.val3}}) {
        auto it = json.find(key);
        if (it == json.end()) continue;
        if (!it->is_string()) return std::nullopt;
        *out = it->get<std::string>();
        // No store keeps a NUL inside a text the same way, so no name may hold one.
        if (out->find('\0') != std::string::npos) return std::nullopt;
    }
    return values;
}

// Accepts only a whole decimal number that fits: "-5" gives -5, while "", "+5", " 5", "12x" and an
// overflowing number give nothing.
std::optional<long long> ReadInteger(const std::string& text) {
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Where the methods that address a user by id carry it.
const std::string& IdText(const std::string& method, const Values& v) {
    // The result refers into v and lives no longer than it does. An unknown method falls through
    // to val1, which does no harm, since Call refuses it at the end.
    if (method == "updateHighscore") return v.val3;
    if (method == "updateShowHighscore" || method == "updateGems") return v.val2;
    return v.val1;
}

std::string Reply(bool isError, const std::optional<std::string>& message,
                  const std::optional<std::string>& data) {
    // The ordered type keeps the keys in the order written here. All three are always present,
    // with JSON null for the one that does not apply.
    nlohmann::ordered_json json;
    json["IsError"] = isError;
    json["ErrorMessage"] = message ? nlohmann::ordered_json(*message) : nlohmann::ordered_json();
    json["ResponseData"] = data ? nlohmann::ordered_json(*data) : nlohmann::ordered_json();
    return json.dump();
}

}  // namespace

std::string BackendApi::Success(const std::string& data) {
    return Reply(false, std::nullopt, data);
}

std::string BackendApi::Failure(const std::string& message) {
    return Reply(true, message, std::nullopt);
}

std::string BackendApi::AppId(const std::string& apiData) const {
    auto values = ReadValues(apiData);
    if (!values) return Failure("api_data is not a record of texts");
    // Compared as text, so "01" is an unknown platform.
    if (values->val1 == "1") return Success("org.tollivar.android");
    if (values->val1 == "0") return Success("org.tollivar.ios");
    return Failure("unknown platform");
}

std::string BackendApi::Call(const std::string& method, const std::string& apiData) {
    auto values = ReadValues(apiData);
    if (!values) return Failure("api_data is not a record of texts");
    const Values& v = *values;

    if (method == "insertUser") {
        if (v.val1.empty()) return Failure("empty user name");
        // The size counts UTF-8 bytes, not letters: 96 pass, 97 do not.
        if (v.val1.size() > kMaxNameBytes) return Failure("user name too long");
        auto code = _store.InsertUser(v.val1);
        return code ? Success(*code) : Failure("user name already used");
    }
    if (method == "getHighscores") {
        auto list = nlohmann::json::array();
        for (const auto& score : _store.Highscores(kHighscoreRows)) {
            list.push_back({{"name", score.name}, {"score", score.score}});
        }
        // The list travels as a text inside the envelope. Invalid UTF-8 in a name is replaced,
        // because the default handling would throw and one such name would cost the whole list.
        return Success(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    if (method == "getIDbyName") {
        // For id 42 the text is {"id":"42"}.
        auto id = _store.FindId(v.val1);
        // The client drops the first 7 and the last 2 characters around the id.
        return Success(id ? "{\"id\":\"" + std::to_string(*id) + "\"}" : kNoUser);
    }
    if (method == "getShowHighscore") {
        auto show = _store.ShowHighscore(v.val1);
        // The client reads the flag at index 12.
        return Success(show ? std::string("{\"showHigh\":") + (*show ? '1' : '0') + "}" : kNoUser);
    }

    // The remaining methods address a user by id.
    auto id = ReadInteger(IdText(method, v));
    // The store's false is worded by what the method checks: these updates only need the user to
    // exist, while those using the next helper also need the code.
    auto updated = [](bool done) { return done ? Success(kUpdated) : Failure("no such user"); };
    auto checked = [](bool done) { return done ? Success(kUpdated) : Failure("id and code do not match"); };

    if (method == "updateHighscore") {
        auto score = ReadInteger(v.val2);
        if (!id || !score) return Failure("id and score must be integers");
        return updated(_store.SetHighscore(*id, v.val1, *score));
    }
    if (method == "updateShowHighscore") {
        auto show = ReadInteger(v.val1);
        if (!id || !show) return Failure("id and flag must be integers");
        // Any integer other than 0 shows the score.
        return updated(_store.SetShowHighscore(*id, *show != 0));
    }
    if (method == "updateGems") {
        auto gems = ReadInteger(v.val1);
        if (!id || !gems) return Failure("id and gems must be integers");
        return updated(_store.SetGems(*id, *gems));
    }
    // Both names set the same flag: start gives consent, end withdraws it.
    if (method == "updateStartConsent" || method == "updateEndConsent") {
        if (!id) return Failure("id must be an integer");
        return checked(_store.SetConsent(*id, v.val2, method == "updateStartConsent"));
    }
    if (method == "updateTimestamp") {
        // An id that is no number gets the same answer as an unknown one, and the store is not
        // asked.
        if (!id || !_store.Touch(*id)) return Failure("no such user");
        return Success(kTouched);
    }
    if (method == "deleteAccount") {
        if (!id) return Failure("id must be an integer");
        return checked(_store.Delete(*id, v.val2));
    }
    return Failure("unknown method");
}

}  // namespace backend
