/*
 * Keeps a material's named colours and numbers and builds materials from JSON text. The name
 * "_Color" leads to the color member, while other names live in maps. FromJson fills a new
 * material field by field and stops at the first field it can't accept, so the caller gets a
 * complete material, or null with a reason in error.
 */
#include "engine/render/Material.h"

#include <nlohmann/json.hpp>

#include "engine/core/TextFile.h"
#include "engine/render/Sprite.h"

namespace engine {

void Material::SetColor(const std::string& property, Color c) {
    if (property == "_Color")
        color = c;
    else
        colors_[property] = c;
}

// A colour that was never set reads as Color::Clear(), so only HasProperty can tell it from one
// set to that value.
Color Material::GetColor(const std::string& property) const {
    if (property == "_Color") return color;
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::Clear() : it->second;
}

void Material::SetFloat(const std::string& property, float v) {
    floats_[property] = v;
}

// Reading a missing number gives 0 and adds no entry to the map.
float Material::GetFloat(const std::string& property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}

bool Material::HasProperty(const std::string& property) const {
    return property == "_Color" || colors_.count(property) || floats_.count(property);
}

std::shared_ptr<Material> Material::Default() {
    // Built on first use and shared: a change made through the returned pointer shows for every
    // holder of it.
    static const std::shared_ptr<Material> d = [] {
        auto m = std::make_shared<Material>();
        m->name = m->path = "Default";
        return m;
    }();
    return d;
}

namespace {

// Accepts a colour string or an array of three or four numbers; [1, 0.5, 0] gets an alpha of 1.
bool ReadColor(const nlohmann::json& v, Color& out) {
    if (v.is_string()) return Color::TryParseHtmlString(v.get<std::string>(), out);
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        for (const auto& x : v)
            if (!x.is_number()) return false;
        out = Color(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                    v.size() == 4 ? v[3].get<float>() : 1.0f);
        return true;
    }
    return false;
}

// Asset paths are relative, inside the asset root.
bool SafeAssetPath(const std::string& p) {
    if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos) return false;
    size_t start = 0;
    // The <= lets the loop see the empty part after a final slash: "ui/" has size 3, start reaches
    // 3, and the path is refused just as "ui//icon" is.
    while (start <= p.size()) {
        const size_t end = p.find('/', start);
        const std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == ".." || part == "." || part.empty()) return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::shared_ptr<Material> Material::FromJson(const std::string& text, const std::string& assetRoot,
                                             std::string& error) {
    // With exceptions turned off, a syntax error gives a discarded value. Text that fails the
    // depth check is not parsed and takes the same value, so both end in the same error.
    const nlohmann::json j = JsonDepthWithin(text) ? nlohmann::json::parse(text, nullptr, false)
                                                   : nlohmann::json(nlohmann::json::value_t::discarded);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    // The JSON library iterates keys in sorted order, so with several bad fields the error names
    // the first by name, not by place in the text.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const nlohmann::json& v = it.value();
        // Sets the error and yields null, so a branch can report and leave in one return.
        auto bad = [&](const char* want) {
            error = "'" + k + "' must be " + want;
            return nullptr;
        };
        if (k == "shader") {
            if (!v.is_string()) return bad("a string");
            m->shader = v.get<std::string>();
        } else if (k == "color" || k == "edgeColor") {
            if (!ReadColor(v, k == "color" ? m->color : m->edgeColor))
                return bad("\"#RRGGBB[AA]\" or [r, g, b, a]");
        } else if (k == "renderQueue") {
            if (!v.is_number_integer()) return bad("a whole number");
            m->renderQueue = v.get<int>();
        } else if (k == "edgeWidth") {
            // The type is tested first because get<float>() throws on a value of another type,
            // such as a string.
            if (!v.is_number() || v.get<float>() < 0) return bad("a number >= 0");
            m->edgeWidth = v.get<float>();
        } else if (k == "unlit") {
            if (!v.is_boolean()) return bad("true or false");
            m->unlit = v.get<bool>();
        } else if (k == "keywords") {
            if (!v.is_array()) return bad("a list of strings");
            for (const auto& w : v) {
                if (!w.is_string()) return bad("a list of strings");
                m->keywords.insert(w.get<std::string>());
            }
        } else if (k == "texture") {
            if (!v.is_string() || !SafeAssetPath(v.get<std::string>())) return bad("a relative asset path");
            const std::string p = v.get<std::string>();
            // Built-in names win over files: a PNG with the same name under the asset root is not
            // looked at.
            if (auto s = Sprite::Builtin(p)) {
                m->texture = s->texture;
            } else {
                std::string err;
                // The extension is added here, so the JSON gives the path without it.
                m->texture = Texture::LoadFile(assetRoot + "/" + p + ".png", err);
                if (!m->texture) {
                    error = "texture '" + p + "': " + err;
                    return nullptr;
                }
                // "ui/icon" is named "icon". Without a slash rfind returns npos, and npos + 1
                // wraps to 0, which keeps the whole path as the name.
                m->texture->name = p.substr(p.rfind('/') + 1);
                m->texture->path = p;
            }
        } else {
            // Unknown fields fail the load, so a misspelt name is reported and not silently
            // ignored.
            error = "unknown field '" + k + "'";
            return nullptr;
        }
    }
    return m;
}

}  // namespace engine
