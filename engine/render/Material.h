#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/math/Color.h"
#include "engine/render/Texture.h"

namespace engine {

// Surface description of a renderer. JSON under the asset root:
// {"shader": "Standard", "color": "#RRGGBB", "texture": "builtin/white", "keywords": ["X"],
//  "renderQueue": 2000, "edgeColor": "#RRGGBBAA", "edgeWidth": 2, "unlit": false}
class Material : public Asset {
public:
    std::string shader = "Standard";
    Color color = Color::White();
    std::shared_ptr<Texture> texture;
    std::set<std::string> keywords;
    int renderQueue = 2000;
    // Lines drawn on the mesh's sharp edges; no edges while edgeWidth (pixels) is 0.
    Color edgeColor{1.0f, 1.0f, 1.0f, 0.6f};
    float edgeWidth = 0.0f;
    bool unlit = false;  // no shading from the light

    Material() = default;
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    void EnableKeyword(const std::string& k) { keywords.insert(k); }
    void DisableKeyword(const std::string& k) { keywords.erase(k); }
    bool IsKeywordEnabled(const std::string& k) const { return keywords.count(k) != 0; }

    // Named properties; "_Color" is `color`.
    void SetColor(const std::string& property, Color c);
    Color GetColor(const std::string& property) const;
    void SetFloat(const std::string& property, float v);
    float GetFloat(const std::string& property) const;
    bool HasProperty(const std::string& property) const;

    // Parses the JSON text; `assetRoot` resolves the texture path. Null and `error` on failure.
    static std::shared_ptr<Material> FromJson(const std::string& text, const std::string& assetRoot,
                                              std::string& error);
    // The material renderers use when they have none.
    static std::shared_ptr<Material> Default();

private:
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
};

}  // namespace engine
