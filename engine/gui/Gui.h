#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Rect.h"
#include "engine/core/math/Vector2.h"

struct ImGuiContext;
struct ImFont;
struct ImDrawData;
union SDL_Event;

namespace engine {

class Texture;

// A component that draws immediate-mode GUI (Dear ImGui calls) each frame while active and enabled.
class GuiBehaviour : public Component {
public:
    virtual void OnGUI() = 0;
    // Whether OnGUI has anything to draw now. While no behaviour and no drawer has, the GUI
    // runs no pass at all, so its font atlas is built only once something shows.
    virtual bool WantsGui() const { return true; }
    // Whether OnGUI uses the configured fonts. A behaviour that draws only text baked with
    // BakeText says no: while only such behaviours draw, the atlas holds just the baked fonts
    // (a few hundred glyphs, not the configured sizes with the Chinese set).
    virtual bool NeedsFullFonts() const { return true; }
    void OnEnable() override;
    void OnDisable() override;
};

struct GuiFontConfig {
    std::string file = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    std::vector<float> sizes = {12.f, 13.f, 15.f, 20.f};  // pixels; the first is the default
    bool chineseGlyphs = true;                            // the common simplified Chinese set besides Latin
};

// Dear ImGui on the engine: input from engine Input (or scripted pointer steps), widgets built
// in OnGui by GuiBehaviours and added drawers, drawn into the render system's renderer after the
// scene and the UI (order 200). GUI coordinates are pixels with the origin at the top-left.
class GuiSystem : public EngineModule {
public:
    GuiSystem();
    ~GuiSystem() override;
    GuiSystem(const GuiSystem&) = delete;
    GuiSystem& operator=(const GuiSystem&) = delete;
    static GuiSystem& Get();

    int Order() const override { return 200; }
    void OnInput() override;
    void OnGui() override;
    void OnRender() override;
    void OnShutdown() override;

    // Before the first frame; the default config otherwise. False when the font cannot be read
    // (ImGui's built-in Latin font is used then).
    bool SetFonts(const GuiFontConfig& config);
    // The loaded font nearest to `pixels` (a font baked by BakeText only at its exact size).
    ImFont* Font(float pixels);
    // Bakes a font of exactly `pixels` holding `text`'s glyphs (and '?', ' '), for large
    // text drawn crisp instead of a small font scaled up; ready from the next GUI pass.
    void BakeText(std::string_view text, float pixels);
    // Builds the atlas now when baked text waits for it (else the next GUI pass would), keeping
    // what the built atlas holds: for text baked before play, off the frames of play.
    void BuildBakedFonts();
    // One GUI pass that runs `draw` and is thrown away (nothing of it is shown), for use before
    // play: ImGui's windows and draw lists grow and the font texture is made then, so the first
    // pass in play takes nothing new. Does nothing before an atlas is built or inside a pass.
    void WarmUp(const std::function<void()>& draw);
    // Width and height of `text` in pixels at that font size (single line unless it has '\n').
    // Until the atlas is built this measures with a small atlas of just the text's glyphs from
    // the font the full one would use (same result), so a measurement alone builds nothing.
    Vector2 CalcTextSize(std::string_view text, float pixels);
    // How many times the font atlas was built (each build holds every text baked so far).
    int AtlasBuilds() const { return atlasBuilds_; }
    // Whether the atlas holds the configured sizes (false: none built, or the baked fonts only).
    bool FullFontsBuilt() const { return fontsBuilt_ && fullFonts_; }

    // A drawer run every GUI pass until removed.
    int AddDrawer(std::function<void()> draw);
    void RemoveDrawer(int id);

    // Scripted pointer (top-left pixels): a click is a move, a press and a release on three
    // frames. While steps are queued they replace the engine's pointer input.
    void ScriptClick(Vector2 topLeftPixels);
    void ScriptPointer(Vector2 topLeftPixels, bool down);
    bool ScriptPending() const { return !script_.empty(); }
    // Text typed into the focused field (the window layer forwards its text events here).
    void AddInputCharacters(std::string_view utf8);
    // Forwards SDL text and wheel events (the pointer and keys come through engine Input).
    void ProcessEvent(const SDL_Event& e);

    // The GUI wants the pointer (it is over a window or a widget is active).
    bool WantCaptureMouse() const;
    ImGuiContext* Context() const { return ctx_; }
    // Draw lists of this frame's GUI pass; null when none ran (nothing wanted to draw).
    ImDrawData* DrawData() const;

    // Last rect of each Gui::BeginWindow window, by title.
    std::map<std::string, Rect> windowRects;

private:
    friend class GuiBehaviour;
    // Builds the atlas unless built; `full`: with the configured sizes (else the baked fonts
    // alone when there are any). A baked-only atlas is rebuilt in full when `full` is asked.
    void EnsureFonts(bool full = true);
    ImFont* MeasureFont(std::string_view text, float pixels);
    bool PassWanted() const;
    bool FullFontsWanted() const;
    void RenderDrawData(ImDrawData* data);

    ImGuiContext* ctx_ = nullptr;
    EventToken windowEvents_ = 0;
    GuiFontConfig fontConfig_;
    bool fontsBuilt_ = false;
    bool fullFonts_ = false;  // the built atlas holds the configured sizes
    bool fontFileOk_ = false;
    std::map<float, ImFont*> fonts_;
    std::map<float, ImFont*> bakedFonts_;
    std::map<float, std::string> bakedText_;  // by size: every text asked for at it
    bool bakePending_ = false;
    int atlasBuilds_ = 0;
    struct MeasureAtlas;
    std::unique_ptr<MeasureAtlas> measure_;  // only while the atlas is not built
    std::shared_ptr<Texture> atlas_;
    std::vector<GuiBehaviour*> behaviours_;
    std::vector<std::pair<int, std::function<void()>>> drawers_;
    std::vector<Ref<GuiBehaviour>> passList_;  // the behaviours of one pass, kept for its capacity
    int nextDrawer_ = 1;
    struct Step {
        Vector2 pos;
        bool down;
    };
    std::deque<Step> script_;
    Vector2 lastScriptPos_;
    bool scriptHeld_ = false;
    bool frameOpen_ = false;
    bool frameRendered_ = false;
};

// Small helpers over ImGui with engine types.
namespace Gui {
// Begin/End of a window at `rect` (top-left pixels); the rect follows when the user drags it.
bool BeginWindow(const char* title, Rect& rect, bool movable = true);
void EndWindow();
void Label(std::string_view text, float fontPixels = 0.f);
bool Button(const char* label, Vector2 size = {0, 0}, float fontPixels = 0.f);
// A single-line field bound to `text`; true when it changed.
bool TextField(const char* id, std::string& text, float width = 0.f, float fontPixels = 0.f);
void PushColor(int imguiCol, Color c);
void PopColor(int count = 1);
// Drawn above every window (overlays such as toasts); any pixel size, one unwrapped line.
void DrawTexture(Rect topLeftPixels, const Texture* texture, Color tint = Color::White());
void DrawText(Vector2 topLeftPixels, std::string_view text, float fontPixels, Color color = Color::White());
}  // namespace Gui

}  // namespace engine
