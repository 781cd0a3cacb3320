#pragma once

#include <optional>
#include <string>

namespace Zandro {

// Folders of delivered asset packs. Every copy goes to RuntimePathRoot.
class PlayAssetDeliveryPaths {
public:
    // The persistent data folder + "/pad_assets" (taken on first read).
    static const std::string& RuntimePathRoot();
    // The addressable-asset runtime path; RuntimePathRoot + "/aa" for channels 11, 28 and 29.
    // Empty while unknown (there is no addressable-asset package on this engine).
    static const std::string& RuntimePath();
    // The addressable-asset build path; empty while unknown.
    static const std::string& BuildPath();
    // A loaded type's public static text property by full names; none on this engine.
    static std::optional<std::string> GetTyp(const std::string& fullName);
    static void ResetForTesting();
};

}  // namespace Zandro
