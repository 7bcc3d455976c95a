/*
 * Parses JSON text into a document under a depth limit and turns JSON values into ints, floats and
 * message excerpts. The parser calls LimitedReader for each value, key and bracket; the reader
 * builds the tree in the caller's json and keeps a stack of the containers still open. That stack
 * serves both the depth check and the location in an error. A handler that returns false stops the
 * parse, and ParseJsonText then hands over the problem.
 */
#include "platform/base/JsonText.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/base/Numbers.h"

namespace engine {

using nlohmann::json;

namespace {

// Builds the document as the parser reads it, keeping the depth and the location it is at.
class LimitedReader : public nlohmann::json_sax<json> {
public:
    LimitedReader(json& root, std::size_t maxDepth) : _root(root), _maxDepth(maxDepth) {}

    bool null() override { return Put(nullptr); }
    bool boolean(bool v) override { return Put(v); }
    bool number_integer(number_integer_t v) override { return Put(v); }
    bool number_unsigned(number_unsigned_t v) override { return Put(v); }
    bool number_float(number_float_t v, const string_t&) override { return Put(v); }
    bool string(string_t& v) override { return Put(std::move(v)); }
    bool binary(binary_t&) override { return Fail("binary values are not JSON"); }
    bool start_object(std::size_t) override { return Open(json::object()); }
    bool start_array(std::size_t) override { return Open(json::array()); }
    bool key(string_t& k) override {
        _open.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& ex) override {
        // 406: the reader's own refusal of a number beyond double range.
        if (ex.id == 406) return Fail("number " + Excerpt(token) + " does not fit a double");
        return Fail(std::string("not valid JSON: ") + Excerpt(ex.what(), 160));
    }

    JsonProblem problem;

private:
    // One open container. The pointer leads into the tree itself and stays valid because a parent
    // gets no new element until its open child is closed, so no array holding an open level can
    // reallocate.
    struct Level {
        json* value;
        std::string key;        // in an object: the key being read
        std::size_t index = 0;  // in an array: the element being read
    };

    // Places a finished value: as the root when nothing is open, at the end of an array, or under
    // the current key of an object. A repeated key overwrites the earlier value, so the last one
    // wins.
    bool Put(json v) {
        if (_open.empty()) {
            _root = std::move(v);
            return true;
        }
        Level& top = _open.back();
        if (top.value->is_array()) {
            top.value->push_back(std::move(v));
            ++top.index;
        } else {
            (*top.value)[top.key] = std::move(v);
        }
        return true;
    }

    bool Open(json container) {
        // Checked before the container is attached: with maxDepth 2, "[[1]]" passes and the third
        // bracket of "[[[" fails.
        if (_open.size() >= _maxDepth)
            return Fail("nested deeper than " + std::to_string(_maxDepth) + " levels");
        json* slot;
        if (_open.empty()) {
            _root = std::move(container);
            slot = &_root;
        } else if (Level& top = _open.back(); top.value->is_array()) {
            top.value->push_back(std::move(container));
            slot = &top.value->back();
        } else {
            // The container is attached while still empty and filled in place through slot, so
            // closing it needs no further move.
            slot = &((*top.value)[top.key] = std::move(container));
        }
        _open.push_back({slot, {}, 0});
        return true;
    }

    bool Close() {
        _open.pop_back();
        // The parent array's index moves on here, not in Open, so an error inside the child still
        // names the child's own position.
        if (!_open.empty() && _open.back().value->is_array()) ++_open.back().index;
        return true;
    }

    bool Fail(std::string message) {
        problem.message = std::move(message);
        // The innermost open object is where; the key it is reading, with any array indices
        // below it, is the key ("objects[0].components[1]" and "position[0]").
        std::size_t inner = _open.size();
        // Without an open object inner stays at the stack's size, and the whole location goes to
        // where. For {"objects":[{"position":[1, followed by a bad token, inner is 2: where
        // becomes "objects[0]" and key becomes "position[1]".
        for (std::size_t k = _open.size(); k-- > 0;)
            if (_open[k].value->is_object()) {
                inner = k;
                break;
            }
        for (std::size_t k = 0; k < _open.size(); ++k) {
            const Level& level = _open[k];
            std::string& out = k < inner ? problem.where : problem.key;
            // Once a string has passed 200 characters further levels add nothing to it, which
            // keeps messages short for deeply nested input.
            if (out.size() > 200) continue;
            if (level.value->is_array()) {
                out += "[" + std::to_string(level.index) + "]";
            } else if (k < inner) {
                if (!out.empty()) out += '.';
                out += Excerpt(level.key);
            } else {
                out += Excerpt(level.key);
            }
        }
        return false;
    }

    json& _root;
    std::size_t _maxDepth;
    std::vector<Level> _open;
};

}  // namespace

bool ParseJsonText(const std::string& text, std::size_t maxDepth, json& out, JsonProblem& problem) {
    out = json();
    LimitedReader reader(out, maxDepth);
    bool ok = false;
    try {
        ok = json::sax_parse(text, &reader);
    } catch (const json::exception& e) {
        reader.problem.message = std::string("not valid JSON: ") + Excerpt(e.what(), 160);
    }
    if (ok) return true;
    problem = std::move(reader.problem);
    // Drops the partly built tree, so a failed parse leaves a null value behind.
    out = json();
    return false;
}

bool IntFromJson(const json& j, int& out) {
    // Unsigned values come first because is_number_integer is true for them too, and reading
    // 18446744073709551615 as signed would turn it into -1. A number written as 3.0 is a float to
    // the parser and is refused by both branches.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) &&
               IntFromWide(static_cast<long long>(u), out);
    }
    return j.is_number_integer() && IntFromWide(j.get<std::int64_t>(), out);
}

bool FloatFromJson(const json& j, float& out) {
    return j.is_number() && FloatFromDouble(j.get<double>(), out);
}

std::string JsonExcerpt(const json& j) {
    // Only containers can be long enough to matter; their first bytes are enough to recognise.
    if (j.is_string()) return Excerpt(j.dump());
    // An array or object of up to 8 entries is quoted; from 9 on just its size is told, without
    // dumping it.
    if (!j.is_structured() || j.size() <= 8) return Excerpt(j.dump());
    return j.is_array() ? "an array of " + std::to_string(j.size()) + " values"
                        : "an object of " + std::to_string(j.size()) + " keys";
}

}  // namespace engine
