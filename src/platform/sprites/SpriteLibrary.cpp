// Reads content/sprites/*.json:
//
// {"palette": {"skin": "#e8b48a", "steel": [0.6, 0.65, 0.7]},
//  "sprites": [{"name": "Hero/Head", "size": [0.6, 0.7], "pivot": [0.5, 0.1],
//               "shapes": [{"circle": [0.3, 0.4], "radius": 0.28, "fill": "skin"},
//                          {"rect": [0.1, 0.0, 0.5, 0.2], "radius": 0.05, "fill": "#223344"},
//                          {"polygon": [[0, 0], [0.6, 0], [0.3, 0.7]], "fill": "steel"}]}],
//  "atlases": [{"name": "ArmorIron", "sprites": ["ArmorIron/Torso", "ArmorIron/ArmL"]}]}
//
// Colours are "#rrggbb", "#rrggbbaa", [r, g, b(, a)] in 0..1, or a palette name; the palettes of
// all files form one. Shapes lie inside the sprite's box; polygons are convex, so the front end
// draws each as a triangle fan.

#include "platform/sprites/SpriteLibrary.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/base/Files.h"
#include "platform/base/JsonText.h"
#include "platform/base/Numbers.h"

namespace engine {

using nlohmann::json;

namespace {

// Shapes may touch the box's edge; rounding in hand-written numbers is allowed for.
constexpr float kEdgeSlack = 1e-4f;

// The limits of the other content files: a sprite file is a few levels deep (file, sprites,
// sprite, shapes, shape, polygon, point), so nothing deeper can be meant; a file with thousands of
// faults needs its first ones fixed, not a flood of lines.
constexpr std::uintmax_t kMaxFileBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxJsonDepth = 16;
constexpr std::size_t kMaxErrorsPerFile = 100;

// Checks and converts one file's document. It holds references to the label, the shared palette
// and the problem list, so those must outlive it. Palette has to run for all files before
// ParseSprite, since fills are looked up there. Parsed sprites and atlases go to out parameters,
// and the caller decides whether to store them.
class FileParser {
public:
    FileParser(const std::string& file, std::map<std::string, Color>& palette,
               std::vector<SpriteLibrary::Problem>& problems)
        : _file(file), _palette(palette), _problems(problems) {}

    void Palette(const json& doc) {
        if (!doc.contains("palette")) return;
        const json& p = doc["palette"];
        if (!p.is_object()) {
            Error("palette", "", "expected {name: colour}");
            return;
        }
        for (const auto& [name, value] : p.items()) {
            Color c;
            // Palette names are switched off here, so an entry must hold its own value and cannot
            // depend on another having been read first.
            if (!ParseColor(value, c, false)) {
                Error("palette", Excerpt(name), "expected \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]");
                continue;
            }
            // emplace leaves an existing entry alone, so the first definition stays. Files may
            // repeat a name with the same colour; only a differing value is an error.
            auto [it, added] = _palette.emplace(name, c);
            if (!added && !(it->second == c))
                Error("palette", Excerpt(name), "colour defined twice with other values");
        }
    }

    bool CheckTopKeys(const json& doc) {
        if (!doc.is_object()) {
            Error("", "", "a sprite file is an object with \"sprites\", \"atlases\" and \"palette\"");
            return false;
        }
        for (const auto& [key, _] : doc.items())
            if (key != "palette" && key != "sprites" && key != "atlases")
                Error("", "", "unknown key \"" + Excerpt(key) + "\"");
        return true;
    }

    // Returns false when the sprite must not be stored, possibly leaving out half filled. An
    // unknown key is reported but does not by itself reject the sprite.
    bool ParseSprite(const json& j, const std::string& at, Sprite& out) {
        if (!j.is_object()) return Error(at, "", "expected an object");
        OnlyKeys(j, at, {"name", "size", "pivot", "shapes"});
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            return Error(at, "name", "expected a non-empty name");
        out.name = j["name"].get<std::string>();
        // WithoutCloneSuffix would cut the marker out of such a name, and the result would no
        // longer match the stored one.
        if (out.name.find(SPRITE_CLONE_SUFFIX) != std::string::npos)
            return Error(at, "name", "\"(Clone)\" marks fetched copies; a sprite's own name cannot hold it");
        SpritePoint size;
        if (!j.contains("size") || !ParsePoint(j["size"], size) || !(size.x > 0.f) || !(size.y > 0.f))
            return Error(at, "size", "expected [width, height] above 0");
        out.width = size.x;
        out.height = size.y;
        // Without the key the pivot stays at the centre. It is a fraction of the box, not a
        // position in sprite units: in a box of 0.6 by 0.7, [0.5, 0.1] is the point (0.3, 0.07).
        if (j.contains("pivot")) {
            if (!ParsePoint(j["pivot"], out.pivot) || out.pivot.x < 0.f || out.pivot.x > 1.f ||
                out.pivot.y < 0.f || out.pivot.y > 1.f)
                return Error(at, "pivot", "expected [x, y] within 0..1 of the box");
        }
        if (!j.contains("shapes") || !j["shapes"].is_array() || j["shapes"].empty())
            return Error(at, "shapes", "expected a non-empty array of shapes");
        // Goes through all shapes even after a bad one, so that one load lists the faults of each.
        // A single bad shape still rejects the sprite rather than storing an incomplete drawing.
        bool ok = true;
        for (std::size_t k = 0; k < j["shapes"].size(); ++k) {
            SpriteShape shape;
            if (ParseShape(j["shapes"][k], at + ".shapes[" + std::to_string(k) + "]", out, shape))
                out.shapes.push_back(std::move(shape));
            else
                ok = false;
        }
        return ok;
    }

    // Takes the names as written; whether those sprites exist can be told only once all files are
    // read, at the end of LoadTexts. The first entry that is not a string rejects the atlas.
    bool ParseAtlas(const json& j, const std::string& at, SpriteAtlas& out) {
        if (!j.is_object()) return Error(at, "", "expected an object");
        OnlyKeys(j, at, {"name", "sprites"});
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            return Error(at, "name", "expected a non-empty name");
        out.name = j["name"].get<std::string>();
        if (!j.contains("sprites") || !j["sprites"].is_array())
            return Error(at, "sprites", "expected an array of sprite names");
        for (const auto& s : j["sprites"]) {
            if (!s.is_string()) return Error(at, "sprites", "expected sprite names, got " + JsonExcerpt(s));
            out.sprites.push_back(s.get<std::string>());
        }
        return true;
    }

    // Lists up to 100 problems; the 101st is replaced by a closing note, and later ones are only
    // counted. The false it returns lets a check report and fail in one statement.
    bool Error(const std::string& path, const std::string& field, const std::string& message) {
        if (++_errors <= kMaxErrorsPerFile)
            _problems.push_back({_file, path, field, message});
        else if (_errors == kMaxErrorsPerFile + 1)
            _problems.push_back(
                {_file, "", "",
                 "more than " + std::to_string(kMaxErrorsPerFile) + " errors; the rest are not shown"});
        return false;
    }

private:
    void OnlyKeys(const json& j, const std::string& at, const std::set<std::string>& keys) {
        for (const auto& [key, _] : j.items())
            if (!keys.count(key)) Error(at, "", "unknown key \"" + Excerpt(key) + "\"");
    }

    // Numbers follow the content's rules: finite and within float range.
    static bool ParsePoint(const json& j, SpritePoint& out) {
        return j.is_array() && j.size() == 2 && FloatFromJson(j[0], out.x) && FloatFromJson(j[1], out.y);
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Accepts an array, a hex string or, when names is true, a palette name. A string starting
    // with "#" is read as hex or refused and never looked up, so a palette name beginning with "#"
    // cannot be used by a shape.
    bool ParseColor(const json& j, Color& out, bool names) const {
        if (j.is_array()) {
            if (j.size() < 3 || j.size() > 4) return false;
            float v[4] = {0.f, 0.f, 0.f, 1.f};
            for (std::size_t k = 0; k < j.size(); ++k) {
                if (!FloatFromJson(j[k], v[k]) || v[k] < 0.f || v[k] > 1.f) return false;
            }
            out = {v[0], v[1], v[2], v[3]};
            return true;
        }
        if (!j.is_string()) return false;
        const std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#') {
            // The "#" and three or four digit pairs. The loop relies on this: an even length would
            // take it past the last digit, and a longer string past the end of v.
            if (s.size() != 7 && s.size() != 9) return false;
            float v[4] = {0.f, 0.f, 0.f, 1.f};
            for (std::size_t k = 0; k * 2 + 1 < s.size(); ++k) {
                const int hi = Hex(s[1 + 2 * k]);
                const int lo = Hex(s[2 + 2 * k]);
                if (hi < 0 || lo < 0) return false;
                // For the first pair of "#e8b48a", hi is 14 and lo is 8, so 14 * 16 + 8 = 232, and
                // 232 / 255 is about 0.91. Without a fourth pair alpha stays at 1.
                v[k] = static_cast<float>(hi * 16 + lo) / 255.f;
            }
            out = {v[0], v[1], v[2], v[3]};
            return true;
        }
        if (!names) return false;
        auto it = _palette.find(s);
        if (it == _palette.end()) return false;
        out = it->second;
        return true;
    }

    // margin widens the point to a square, which for a circle is its bounding box. In a box of 0.6
    // by 0.7, centre (0.3, 0.4) with radius 0.28 spans 0.02 to 0.58 across and 0.12 to 0.68 up, so
    // it fits.
    bool Inside(const Sprite& s, SpritePoint p, float margin = 0.f) const {
        return p.x - margin >= -kEdgeSlack && p.y - margin >= -kEdgeSlack &&
               p.x + margin <= s.width + kEdgeSlack && p.y + margin <= s.height + kEdgeSlack;
    }

    static bool Convex(const std::vector<SpritePoint>& pts) {
        // Every turn goes the same way (collinear points allowed), and the outline is not flat.
        int sign = 0;
        // At each corner b the cross product of the edges a-b and b-c is positive for a left turn
        // and negative for a right one; the modulo wraps round to the first points. Either winding
        // will do. For (0, 0), (0.6, 0), (0.3, 0.7) the first turn gives 0.6 * 0.7 - 0 * -0.3 =
        // 0.42.
        const std::size_t n = pts.size();
        for (std::size_t k = 0; k < n; ++k) {
            const SpritePoint& a = pts[k];
            const SpritePoint& b = pts[(k + 1) % n];
            const SpritePoint& c = pts[(k + 2) % n];
            const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
            if (cross > 1e-9f) {
                if (sign < 0) return false;
                sign = 1;
            } else if (cross < -1e-9f) {
                if (sign > 0) return false;
                sign = -1;
            }
        }
        return sign != 0;
    }

    // The sprite's width and height must already be set, which is why ParseSprite reads the size
    // before the shapes. It returns at the first fault, so a shape reports at most one besides its
    // unknown keys.
    bool ParseShape(const json& j, const std::string& at, const Sprite& sprite, SpriteShape& out) {
        if (!j.is_object()) return Error(at, "", "expected an object");
        const int kinds = static_cast<int>(j.contains("polygon")) + static_cast<int>(j.contains("circle")) +
                          static_cast<int>(j.contains("rect"));
        if (kinds != 1) return Error(at, "", "a shape is exactly one of \"polygon\", \"circle\" or \"rect\"");
        OnlyKeys(j, at, {"polygon", "circle", "rect", "radius", "fill"});
        if (!j.contains("fill") || !ParseColor(j["fill"], out.fill, true))
            return Error(at, "fill",
                         "expected a colour: \"#rrggbb\", \"#rrggbbaa\", [r, g, b(, a)] or a palette name");
        if (j.contains("polygon")) {
            out.kind = SpriteShape::Kind::Polygon;
            if (j.contains("radius")) return Error(at, "radius", "a polygon has no radius");
            const json& p = j["polygon"];
            if (!p.is_array() || p.size() < 3)
                return Error(at, "polygon", "expected at least three [x, y] points");
            for (const auto& e : p) {
                SpritePoint pt;
                if (!ParsePoint(e, pt))
                    return Error(at, "polygon", "expected [x, y] points of numbers, got " + JsonExcerpt(e));
                if (!Inside(sprite, pt))
                    return Error(at, "polygon", "point " + JsonExcerpt(e) + " lies outside the sprite's box");
                out.points.push_back(pt);
            }
            if (!Convex(out.points)) return Error(at, "polygon", "the outline must be convex");
            return true;
        }
        const bool circle = j.contains("circle");
        // A circle must state its radius, while a rectangle may leave it out and keep square
        // corners. The shared test allows 0, which the circle branch then refuses.
        if (!j.contains("radius") && circle) return Error(at, "radius", "a circle needs a radius");
        if (j.contains("radius") && (!FloatFromJson(j["radius"], out.radius) || out.radius < 0.f))
            return Error(at, "radius", "expected a number of 0 or more");
        if (circle) {
            out.kind = SpriteShape::Kind::Circle;
            if (!ParsePoint(j["circle"], out.center))
                return Error(at, "circle", "expected the centre [x, y]");
            if (!(out.radius > 0.f)) return Error(at, "radius", "a circle's radius must be above 0");
            if (!Inside(sprite, out.center, out.radius))
                return Error(at, "circle", "the circle reaches outside the sprite's box");
            return true;
        }
        out.kind = SpriteShape::Kind::Rect;
        const json& r = j["rect"];
        float c[4];
        if (!r.is_array() || r.size() != 4 || !FloatFromJson(r[0], c[0]) || !FloatFromJson(r[1], c[1]) ||
            !FloatFromJson(r[2], c[2]) || !FloatFromJson(r[3], c[3]))
            return Error(at, "rect", "expected [x0, y0, x1, y1]");
        // The corners may be given in either order: [0.5, 0.2, 0.1, 0] yields min (0.1, 0) and max
        // (0.5, 0.2). The tests below rely on min and max being sorted.
        out.min = {std::min(c[0], c[2]), std::min(c[1], c[3])};
        out.max = {std::max(c[0], c[2]), std::max(c[1], c[3])};
        if (!(out.max.x > out.min.x) || !(out.max.y > out.min.y))
            return Error(at, "rect", "the rectangle is empty");
        if (!Inside(sprite, out.min) || !Inside(sprite, out.max))
            return Error(at, "rect", "the rectangle reaches outside the sprite's box");
        // Two corner radii must fit along the shorter side. A 0.4 by 0.2 rectangle takes a radius
        // of up to 0.1; 0.11 needs 0.22 and is refused.
        if (2.f * out.radius > std::min(out.max.x - out.min.x, out.max.y - out.min.y) + kEdgeSlack)
            return Error(at, "radius", "the corner radius is more than half the rectangle's side");
        return true;
    }

    const std::string& _file;
    std::map<std::string, Color>& _palette;
    std::vector<SpriteLibrary::Problem>& _problems;
    std::size_t _errors = 0;
};

}  // namespace

// Hands all accepted files to LoadTexts in one call, because palettes and atlas lists reach across
// files. A refused file is reported and the others still load.
void SpriteLibrary::LoadDirectory(const std::string& directory, const std::string& fileLabel,
                                  std::vector<Problem>& problems) {
    std::vector<std::pair<std::string, std::string>> files;
    for (TextFile& f : ReadJsonFiles(directory, kMaxFileBytes)) {
        if (f.refused.empty())
            files.emplace_back(fileLabel + f.fileName, std::move(f.text));
        else
            problems.push_back({fileLabel + f.fileName, "", "", f.refused});
    }
    LoadTexts(files, problems);
}

// Parses all texts, collects the palettes, reads sprites and atlases, then checks what the atlases
// list. Contents are added to what the library already holds, so a name loaded or added earlier
// counts as defined twice and the earlier entry stays.
void SpriteLibrary::LoadTexts(const std::vector<std::pair<std::string, std::string>>& files,
                              std::vector<Problem>& problems) {
    std::vector<std::pair<std::string, json>> docs;
    for (const auto& [label, text] : files) {
        json doc;
        JsonProblem problem;
        if (text.size() > kMaxFileBytes)
            problems.push_back({label, "", "", "larger than " + std::to_string(kMaxFileBytes) + " bytes"});
        else if (!ParseJsonText(text, kMaxJsonDepth, doc, problem))
            problems.push_back({label, problem.where, problem.key, problem.message});
        else
            docs.emplace_back(label, std::move(doc));
    }
    // Palettes first: a file may use colours another file names.
    for (const auto& [label, doc] : docs) {
        FileParser parser(label, _palette, problems);
        // A document that is not an object is passed over silently here, since CheckTopKeys
        // reports it in the next pass.
        if (doc.is_object()) parser.Palette(doc);
    }
    for (const auto& [label, doc] : docs) {
        FileParser parser(label, _palette, problems);
        if (!parser.CheckTopKeys(doc)) continue;
        for (const char* key : {"sprites", "atlases"}) {
            if (!doc.contains(key)) continue;
            const json& list = doc[key];
            if (!list.is_array()) {
                parser.Error(key, "", "expected an array");
                continue;
            }
            const bool sprites = std::string(key) == "sprites";
            for (std::size_t k = 0; k < list.size(); ++k) {
                const std::string at = std::string(key) + "[" + std::to_string(k) + "]";
                if (sprites) {
                    Sprite s;
                    // A rejected sprite is left out while the rest of the file still loads. An
                    // atlas that lists it may then be reported for an unknown sprite as well.
                    if (!parser.ParseSprite(list[k], at, s)) continue;
                    if (_sprites.count(s.name)) {
                        parser.Error(at, "name", "sprite \"" + Excerpt(s.name) + "\" defined twice");
                        continue;
                    }
                    _sprites.emplace(s.name, std::move(s));
                } else {
                    SpriteAtlas a;
                    if (!parser.ParseAtlas(list[k], at, a)) continue;
                    if (_atlases.count(a.name)) {
                        parser.Error(at, "name", "atlas \"" + Excerpt(a.name) + "\" defined twice");
                        continue;
                    }
                    // Written before the next statement moves from a, whose name is the key here.
                    // It keeps the file and path for the check at the end, when this file's parser
                    // is gone.
                    _atlasSources[a.name] = {label, at};
                    _atlases.emplace(a.name, std::move(a));
                }
            }
        }
    }
    // Atlases may list sprites of any file.
    for (const auto& [name, atlas] : _atlases) {
        auto src = _atlasSources.find(name);
        // An atlas made with AddAtlas under a name no file supplied has no recorded source and is
        // not checked. The loop covers the whole library, so atlases from earlier calls are
        // checked again.
        if (src == _atlasSources.end()) continue;
        for (const std::string& s : atlas.sprites)
            if (!_sprites.count(s))
                problems.push_back(
                    {src->second.file, src->second.path, "sprites", "unknown sprite \"" + Excerpt(s) + "\""});
    }
}

const Sprite* SpriteLibrary::Find(const std::string& name) const {
    auto it = _sprites.find(name);
    return it == _sprites.end() ? nullptr : &it->second;
}

std::vector<std::string> SpriteLibrary::Names() const {
    std::vector<std::string> out;
    out.reserve(_sprites.size());
    for (const auto& [name, _] : _sprites) out.push_back(name);
    return out;
}

const SpriteAtlas* SpriteLibrary::FindAtlas(const std::string& name) const {
    auto it = _atlases.find(name);
    return it == _atlases.end() ? nullptr : &it->second;
}

// Returns the entry under the name, creating a default one if there is none; an existing sprite
// keeps its shapes. Nothing is validated, so the caller must meet the rules ParseSprite enforces.
Sprite& SpriteLibrary::Add(const std::string& name) {
    Sprite& s = _sprites[name];
    s.name = name;
    return s;
}

// Replaces the sprite list of an atlas that already has the name. The listed names are not checked
// against the library here.
SpriteAtlas& SpriteLibrary::AddAtlas(const std::string& name, std::vector<std::string> sprites) {
    SpriteAtlas& a = _atlases[name];
    a.name = name;
    a.sprites = std::move(sprites);
    return a;
}

}  // namespace engine
