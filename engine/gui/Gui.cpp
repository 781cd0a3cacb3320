#include "engine/gui/Gui.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <filesystem>

#include "engine/app/Runner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Keeps a context current for the length of a call and restores the previous one.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* c) : prev_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(c);
    }
    ~ContextScope() { ImGui::SetCurrentContext(prev_); }

private:
    ImGuiContext* prev_;
};

const std::pair<ImGuiKey_, KeyCode> kKeys[] = {
    {ImGuiKey_Tab, KeyCode::Tab},
    {ImGuiKey_LeftArrow, KeyCode::LeftArrow},
    {ImGuiKey_RightArrow, KeyCode::RightArrow},
    {ImGuiKey_UpArrow, KeyCode::UpArrow},
    {ImGuiKey_DownArrow, KeyCode::DownArrow},
    {ImGuiKey_Backspace, KeyCode::Backspace},
    {ImGuiKey_Enter, KeyCode::Return},
    {ImGuiKey_Escape, KeyCode::Escape},
    {ImGuiKey_Space, KeyCode::Space},
    {ImGuiKey_A, KeyCode::A},
    {ImGuiKey_C, KeyCode::C},
    {ImGuiKey_V, KeyCode::V},
    {ImGuiKey_X, KeyCode::X},
    {ImGuiKey_Y, KeyCode::Y},
    {ImGuiKey_Z, KeyCode::Z},
};

// ImGui reports unbalanced Begin/End (after an exception in a drawer) through this.
void LogRecoveredError(void*, const char* fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    Log::Error(std::string("GUI: ") + buf);
}

Vector2 DisplaySize() {
    if (RenderSystem* rs = RenderSystem::Current(); rs && rs->Renderer())
        return Vector2(rs->Width(), rs->Height());
    return {1280, 720};
}

// The common simplified Chinese glyphs plus the box-drawing block (section rules such as "═══").
const ImWchar* ChineseRanges(ImFontAtlas& atlas) {
    static ImVector<ImWchar> ranges;
    if (ranges.empty()) {
        ImFontGlyphRangesBuilder b;
        b.AddRanges(atlas.GetGlyphRangesChineseSimplifiedCommon());
        static const ImWchar box[] = {0x2500, 0x257F, 0};
        b.AddRanges(box);
        b.BuildRanges(&ranges);
    }
    return ranges.Data;
}

// A baked font holds its text's glyphs and those the fallback and tab glyphs come from.
constexpr ImWchar kBakedExtra[] = {0x0020, 0x0020, 0x003F, 0x003F, 0xFFFD, 0xFFFD, 0};

bool InRanges(const ImWchar* r, unsigned c) {
    for (; r[0]; r += 2)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

ImFontConfig AtlasFontConfig() {
    ImFontConfig cfg;
    cfg.OversampleH = 1;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = true;
    return cfg;
}

}  // namespace

// The glyphs measured so far at one font of the full atlas (by size, full or baked).
struct GuiSystem::MeasureAtlas {
    ImFontAtlas atlas;
    ImFont* font = nullptr;
    float size = 0.f;
    bool baked = false;
    std::string bakedText;          // the baked text the font was made for
    ImFontGlyphRangesBuilder used;  // codepoints in the atlas
    ImVector<ImWchar> ranges;
};

GuiSystem::GuiSystem() {
    // Room for the behaviours of a game (a toast enabled during play grows neither list).
    behaviours_.reserve(32);
    passList_.reserve(32);
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no layout file written beside the game
    io.LogFilename = nullptr;
    io.BackendRendererName = "korvane_sdl_renderer";
    io.BackendPlatformName = "korvane_input";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // A system made during a frame draws before its first OnInput: give it a size and a step now.
    const Vector2 size = DisplaySize();
    io.DisplaySize = ImVec2(size.x, size.y);
    io.DeltaTime = 1.f / 60.f;
    for (auto& [imKey, code] : kKeys) io.KeyMap[imKey] = static_cast<int>(code);
    ImGui::StyleColorsDark();
    ImGui::SetCurrentContext(prev);
    // Typed text and the wheel come from the window's events.
    windowEvents_ = Runner::WindowEvents().Add([this](const SDL_Event& e) {
        if (e.type == SDL_TEXTINPUT || e.type == SDL_MOUSEWHEEL) ProcessEvent(e);
    });
}

GuiSystem::~GuiSystem() {
    Runner::WindowEvents().Remove(windowEvents_);
    if (ctx_) {
        ImGuiContext* prev = ImGui::GetCurrentContext();
        ImGui::DestroyContext(ctx_);
        if (prev != ctx_) ImGui::SetCurrentContext(prev);
    }
}

GuiSystem& GuiSystem::Get() {
    return Engine::Current()->GetModule<GuiSystem>();
}

bool GuiSystem::SetFonts(const GuiFontConfig& config) {
    fontConfig_ = config;
    if (fontConfig_.sizes.empty()) fontConfig_.sizes = {13.f};
    fontsBuilt_ = false;
    measure_.reset();
    ContextScope scope(ctx_);
    EnsureFonts();
    return fontFileOk_;
}

void GuiSystem::EnsureFonts(bool full) {
    if (fontsBuilt_ && (fullFonts_ || !full)) return;
    std::error_code ec;
    const bool haveFile = std::filesystem::is_regular_file(fontConfig_.file, ec);
    // The baked fonts alone need the font file and something baked.
    if (!haveFile || bakedText_.empty()) full = true;
    fontsBuilt_ = true;
    fullFonts_ = full;
    // The build holds every text baked so far: no rebuild is left to do.
    bakePending_ = false;
    ++atlasBuilds_;
    measure_.reset();
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = io.Fonts;
    atlas->Clear();
    fonts_.clear();
    // One texel of oversampling and a bounded width keep the CJK atlas small.
    atlas->TexDesiredWidth = 2048;
    fontFileOk_ = haveFile;
    if (!haveFile) Log::Warning("GUI: font not found: " + fontConfig_.file + "; using the built-in font");
    std::deque<ImVector<ImWchar>> bakedRanges;
    for (float px : fontConfig_.sizes) {
        if (!full) break;
        ImFont* f = nullptr;
        if (haveFile) {
            ImFontConfig cfg = AtlasFontConfig();
            const ImWchar* ranges =
                fontConfig_.chineseGlyphs ? ChineseRanges(*atlas) : atlas->GetGlyphRangesDefault();
            f = atlas->AddFontFromFileTTF(fontConfig_.file.c_str(), px, &cfg, ranges);
        }
        if (!f) {
            ImFontConfig cfg;
            cfg.SizePixels = px;
            f = atlas->AddFontDefault(&cfg);
        }
        fonts_[px] = f;
    }
    bakedFonts_.clear();
    for (const auto& [px, text] : bakedText_) {
        if (!haveFile) break;
        ImFontGlyphRangesBuilder b;
        b.AddRanges(kBakedExtra);
        b.AddText(text.data(), text.data() + text.size());
        ImVector<ImWchar> ranges;
        b.BuildRanges(&ranges);
        ImFontConfig cfg = AtlasFontConfig();
        // The atlas copies the ranges while building, below, so they must live until then.
        bakedRanges.push_back(std::move(ranges));
        if (ImFont* f =
                atlas->AddFontFromFileTTF(fontConfig_.file.c_str(), px, &cfg, bakedRanges.back().Data))
            bakedFonts_[px] = f;
    }
    if (full)
        io.FontDefault =
            fonts_.count(fontConfig_.sizes.front()) ? fonts_[fontConfig_.sizes.front()] : nullptr;
    else
        io.FontDefault = bakedFonts_.empty() ? atlas->AddFontDefault() : bakedFonts_.begin()->second;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    atlas_ = Texture::FromSurface(s);
    SDL_FreeSurface(s);
    atlas->SetTexID(static_cast<ImTextureID>(atlas_.get()));
    atlas->ClearTexData();
    // The font file's bytes (a copy per font added, about 5 MB each) are needed only to build;
    // every build starts from the file again.
    atlas->ClearInputData();
}

void GuiSystem::BakeText(std::string_view text, float pixels) {
    std::string& have = bakedText_[pixels];
    const bool known = bakedFonts_.count(pixels) != 0;
    std::string missing;
    for (size_t i = 0; i < text.size();) {
        // One UTF-8 sequence at a time; only characters the font lacks need a rebuild.
        size_t n = 1;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        const std::string_view ch = text.substr(i, n);
        if (have.find(ch) == std::string::npos && missing.find(ch) == std::string::npos) missing += ch;
        i += n;
    }
    if (missing.empty() && known) return;
    have += missing;
    bakePending_ = true;
}

void GuiSystem::BuildBakedFonts() {
    if (!bakePending_) return;
    ContextScope scope(ctx_);
    const bool full = fontsBuilt_ && fullFonts_;
    fontsBuilt_ = false;
    EnsureFonts(full);
}

void GuiSystem::WarmUp(const std::function<void()>& draw) {
    if (!fontsBuilt_ || frameOpen_) return;
    ContextScope scope(ctx_);
    ImGui::NewFrame();
    frameOpen_ = true;
    try {
        if (draw) draw();
    } catch (const std::exception& e) {
        Log::Exception(e);
    }
    const ImGuiErrorLogCallback logError = &LogRecoveredError;
    ImGui::ErrorCheckEndWindowRecover(logError);
    ImGui::ErrorCheckEndFrameRecover(logError);
    ImGui::Render();
    frameOpen_ = false;
    frameRendered_ = false;  // never drawn on screen
    RenderSystem* rs = RenderSystem::Current();
    SDL_Renderer* r = rs ? rs->Renderer() : nullptr;
    if (!atlas_ || !r) return;
    atlas_->Handle();
    // Drawn once into a small throwaway target of the screen's format: SDL's command and vertex
    // lists get room for the pass, and its blits their mapping, which the first pass shown in
    // play would otherwise make.
    const SDL_Surface* screen = rs->OffscreenSurface();
    SDL_Texture* scratch =
        SDL_CreateTexture(r, screen ? screen->format->format : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888),
                          SDL_TEXTUREACCESS_TARGET, 16, 16);
    if (!scratch) return;
    rs->SettleForSdl();
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    if (SDL_SetRenderTarget(r, scratch) == 0) {
        RenderDrawData(ImGui::GetDrawData());
        SDL_RenderFlush(r);
        SDL_SetRenderTarget(r, previous);
    }
    SDL_DestroyTexture(scratch);
}

ImFont* GuiSystem::Font(float pixels) {
    ContextScope scope(ctx_);
    // Whatever atlas is built serves; with none, the full one is built.
    if (!fontsBuilt_) EnsureFonts(true);
    if (auto it = bakedFonts_.find(pixels); it != bakedFonts_.end()) return it->second;
    ImFont* best = nullptr;
    float bestDiff = FLT_MAX;
    for (auto& [px, f] : fullFonts_ ? fonts_ : bakedFonts_) {
        if (std::abs(px - pixels) < bestDiff) {
            bestDiff = std::abs(px - pixels);
            best = f;
        }
    }
    return best;
}

ImFont* GuiSystem::MeasureFont(std::string_view text, float pixels) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fontConfig_.file, ec))
        return Font(pixels);  // the small built-in font
    // The font Font(pixels) will give once the atlas is built, and the glyph ranges it is built with.
    const auto bakedIt = bakedText_.find(pixels);
    const bool baked = bakedIt != bakedText_.end();
    float size = pixels;
    if (!baked) {
        float bestDiff = FLT_MAX;
        for (float px : fontConfig_.sizes) {
            if (std::abs(px - pixels) < bestDiff || (std::abs(px - pixels) == bestDiff && px < size)) {
                bestDiff = std::abs(px - pixels);
                size = px;
            }
        }
    }
    if (measure_ && (measure_->size != size || measure_->baked != baked ||
                     (baked && measure_->bakedText != bakedIt->second)))
        measure_.reset();
    if (!measure_) {
        measure_ = std::make_unique<MeasureAtlas>();
        measure_->size = size;
        measure_->baked = baked;
        if (baked) measure_->bakedText = bakedIt->second;
    }
    MeasureAtlas& m = *measure_;
    ImVector<ImWchar> bakedRanges;
    const ImWchar* full = m.atlas.GetGlyphRangesDefault();
    if (baked) {
        ImFontGlyphRangesBuilder b;
        b.AddRanges(kBakedExtra);
        b.AddText(m.bakedText.data(), m.bakedText.data() + m.bakedText.size());
        b.BuildRanges(&bakedRanges);
        full = bakedRanges.Data;
    } else if (fontConfig_.chineseGlyphs) {
        full = ChineseRanges(m.atlas);
    }
    // The text's glyphs the full font has, and those its fallback and tab glyphs come from.
    bool added = m.font == nullptr;
    const auto add = [&](unsigned c) {
        if (c > IM_UNICODE_CODEPOINT_MAX || !InRanges(full, c) || m.used.GetBit(c)) return;
        m.used.SetBit(c);
        added = true;
    };
    add(IM_UNICODE_CODEPOINT_INVALID);
    add('?');
    add(' ');
    for (const char *p = text.data(), *end = text.data() + text.size(); p < end;) {
        unsigned c = 0;
        const int n = ImTextCharFromUtf8(&c, p, end);
        if (n <= 0) break;
        add(c);
        p += n;
    }
    if (!added) return m.font;
    m.atlas.Clear();
    m.ranges.clear();
    m.used.BuildRanges(&m.ranges);
    ImFontConfig cfg = AtlasFontConfig();
    m.font = m.atlas.AddFontFromFileTTF(fontConfig_.file.c_str(), size, &cfg, m.ranges.Data);
    if (!m.font || !m.atlas.Build()) {
        measure_.reset();
        return Font(pixels);
    }
    m.atlas.ClearTexData();
    return m.font;
}

Vector2 GuiSystem::CalcTextSize(std::string_view text, float pixels) {
    // With the baked fonts alone built, another size measures as the full atlas would give it.
    const bool built = fontsBuilt_ && (fullFonts_ || bakedFonts_.count(pixels));
    ImFont* f = built ? Font(pixels) : MeasureFont(text, pixels);
    if (!f) return {};
    ContextScope scope(ctx_);
    const ImVec2 s = f->CalcTextSizeA(pixels, FLT_MAX, 0.f, text.data(), text.data() + text.size());
    return {s.x, s.y};
}

int GuiSystem::AddDrawer(std::function<void()> draw) {
    drawers_.emplace_back(nextDrawer_, std::move(draw));
    return nextDrawer_++;
}

void GuiSystem::RemoveDrawer(int id) {
    std::erase_if(drawers_, [id](const auto& d) { return d.first == id; });
}

void GuiSystem::ScriptClick(Vector2 p) {
    script_.push_back({p, false});
    script_.push_back({p, true});
    script_.push_back({p, false});
}

void GuiSystem::ScriptPointer(Vector2 p, bool down) {
    script_.push_back({p, down});
}

void GuiSystem::AddInputCharacters(std::string_view utf8) {
    ContextScope scope(ctx_);
    ImGui::GetIO().AddInputCharactersUTF8(std::string(utf8).c_str());
}

void GuiSystem::ProcessEvent(const SDL_Event& e) {
    ContextScope scope(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    if (e.type == SDL_TEXTINPUT) io.AddInputCharactersUTF8(e.text.text);
    if (e.type == SDL_MOUSEWHEEL) {
        io.MouseWheel += static_cast<float>(e.wheel.y);
        io.MouseWheelH += static_cast<float>(e.wheel.x);
    }
}

bool GuiSystem::WantCaptureMouse() const {
    ContextScope scope(ctx_);
    return ImGui::GetIO().WantCaptureMouse;
}

ImDrawData* GuiSystem::DrawData() const {
    ContextScope scope(ctx_);
    return frameRendered_ ? ImGui::GetDrawData() : nullptr;
}

void GuiSystem::OnInput() {
    ContextScope scope(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    const Vector2 size = DisplaySize();
    io.DisplaySize = ImVec2(size.x, size.y);
    const float dt = Time::UnscaledDeltaTime();
    io.DeltaTime = dt > 0.f ? dt : 1.f / 60.f;
    if (!script_.empty()) {
        const Step s = script_.front();
        script_.pop_front();
        io.MousePos = ImVec2(s.pos.x, s.pos.y);
        io.MouseDown[0] = s.down;
        lastScriptPos_ = s.pos;
        scriptHeld_ = true;
    } else if (scriptHeld_ && !Input::GetMouseButton(0) && Input::TouchCount() == 0) {
        // The pointer stays where the script left it until real input moves it.
        io.MouseDown[0] = false;
        io.MousePos = ImVec2(lastScriptPos_.x, lastScriptPos_.y);
        const Vector3 m = Input::MousePosition();
        const Vector2 top(m.x, size.y - m.y);
        if ((top - lastScriptPos_).Magnitude() > 0.5f && (m.x != 0.f || m.y != 0.f)) scriptHeld_ = false;
    } else {
        scriptHeld_ = false;
        const Vector3 m = Input::MousePosition();
        io.MousePos = ImVec2(m.x, size.y - m.y);  // bottom-left to top-left
        io.MouseDown[0] = Input::GetMouseButton(0);
    }
    for (auto& [imKey, code] : kKeys) io.KeysDown[static_cast<int>(code)] = Input::GetKey(code);
}

bool GuiSystem::PassWanted() const {
    if (!drawers_.empty() || !script_.empty() || scriptHeld_) return true;
    return std::any_of(behaviours_.begin(), behaviours_.end(),
                       [](const GuiBehaviour* b) { return b && b->IsActiveAndEnabled() && b->WantsGui(); });
}

bool GuiSystem::FullFontsWanted() const {
    if (!drawers_.empty() || !script_.empty() || scriptHeld_) return true;
    return std::any_of(behaviours_.begin(), behaviours_.end(), [](const GuiBehaviour* b) {
        return b && b->IsActiveAndEnabled() && b->WantsGui() && b->NeedsFullFonts();
    });
}

void GuiSystem::OnGui() {
    ContextScope scope(ctx_);
    // Fonts are rebuilt only here, between two GUI passes (and only once something built them).
    if (bakePending_) {
        bakePending_ = false;
        if (fontsBuilt_) {
            fontsBuilt_ = false;
            EnsureFonts(fullFonts_);
        }
    }
    if (!PassWanted()) {
        // Nothing to draw: no pass, and no fonts until something shows (the atlas of the
        // Chinese glyph set is tens of megabytes while it is built).
        frameRendered_ = false;
        ImGui::GetIO().WantCaptureMouse = false;
        return;
    }
    EnsureFonts(FullFontsWanted());
    ImGui::NewFrame();
    frameOpen_ = true;
    const ImGuiErrorLogCallback logError = &LogRecoveredError;
    passList_.assign(behaviours_.begin(), behaviours_.end());
    for (auto& r : passList_) {
        GuiBehaviour* b = r.Get();
        if (!b || !b->IsActiveAndEnabled()) continue;
        try {
            b->OnGUI();
        } catch (const std::exception& e) {
            Log::Exception(e, b);
        }
        ImGui::ErrorCheckEndWindowRecover(logError);
    }
    passList_.clear();
    // A copy, so a drawer may add or remove drawers; none is made while there are none.
    auto drawers = drawers_.empty() ? decltype(drawers_)() : drawers_;
    for (auto& [id, fn] : drawers) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
        ImGui::ErrorCheckEndWindowRecover(logError);
    }
    ImGui::ErrorCheckEndFrameRecover(logError);
    ImGui::Render();
    frameOpen_ = false;
    frameRendered_ = true;
}

void GuiSystem::OnRender() {
    if (!frameRendered_) return;
    ContextScope scope(ctx_);
    RenderDrawData(ImGui::GetDrawData());
}

void GuiSystem::RenderDrawData(ImDrawData* data) {
    RenderSystem* rs = RenderSystem::Current();
    SDL_Renderer* r = rs ? rs->Renderer() : nullptr;
    if (!r || !data || data->CmdListsCount == 0) return;
    rs->SettleForSdl();  // what the engine drew before comes first
    SDL_Rect oldViewport, oldClip;
    SDL_RenderGetViewport(r, &oldViewport);
    const bool hadClip = SDL_RenderIsClipEnabled(r) == SDL_TRUE;
    SDL_RenderGetClipRect(r, &oldClip);
    SDL_RenderSetViewport(r, nullptr);
    const ImVec2 off = data->DisplayPos;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const ImDrawVert* vtx = list->VtxBuffer.Data;
        const ImDrawIdx* idx = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            const float x1 = std::max(cmd.ClipRect.x - off.x, 0.f),
                        y1 = std::max(cmd.ClipRect.y - off.y, 0.f);
            const float x2 = std::min(cmd.ClipRect.z - off.x, data->DisplaySize.x);
            const float y2 = std::min(cmd.ClipRect.w - off.y, data->DisplaySize.y);
            if (x2 <= x1 || y2 <= y1) continue;
            const SDL_Rect clip{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 - x1),
                                static_cast<int>(y2 - y1)};
            SDL_RenderSetClipRect(r, &clip);
            const auto* tex = static_cast<const Texture*>(cmd.GetTexID());
            const ImDrawVert* v = vtx + cmd.VtxOffset;
            SDL_RenderGeometryRaw(r, tex ? tex->Handle() : nullptr, &v->pos.x, sizeof(ImDrawVert),
                                  reinterpret_cast<const SDL_Color*>(&v->col), sizeof(ImDrawVert), &v->uv.x,
                                  sizeof(ImDrawVert), list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                                  idx + cmd.IdxOffset, static_cast<int>(cmd.ElemCount), sizeof(ImDrawIdx));
        }
    }
    SDL_RenderSetViewport(r, &oldViewport);
    SDL_RenderSetClipRect(r, hadClip ? &oldClip : nullptr);
}

void GuiSystem::OnShutdown() {
    behaviours_.clear();
    drawers_.clear();
    passList_.clear();
    atlas_.reset();
    ContextScope scope(ctx_);
    ImGui::GetIO().Fonts->SetTexID(nullptr);
}

void GuiBehaviour::OnEnable() {
    GuiSystem::Get().behaviours_.push_back(this);
}

void GuiBehaviour::OnDisable() {
    if (Engine* e = Engine::Current())
        if (GuiSystem* g = e->FindModule<GuiSystem>()) std::erase(g->behaviours_, this);
}

namespace Gui {

namespace {
struct FontScope {
    bool pushed = false;
    explicit FontScope(float px) {
        if (px <= 0.f) return;
        if (ImFont* f = GuiSystem::Get().Font(px)) {
            ImGui::PushFont(f);
            pushed = true;
        }
    }
    ~FontScope() {
        if (pushed) ImGui::PopFont();
    }
};
}  // namespace

bool BeginWindow(const char* title, Rect& rect, bool movable) {
    // Only a rect changed by the caller moves the window; otherwise the user's drag stands.
    Rect& known = GuiSystem::Get().windowRects[title];
    if (known.x != rect.x || known.y != rect.y || known.width != rect.width || known.height != rect.height) {
        ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height), ImGuiCond_Always);
    }
    const bool open = ImGui::Begin(title, nullptr,
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                       (movable ? 0 : ImGuiWindowFlags_NoMove));
    const ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
    rect = Rect(p.x, p.y, s.x, s.y);
    known = rect;
    return open;
}

void EndWindow() {
    ImGui::End();
}

void Label(std::string_view text, float fontPixels) {
    FontScope f(fontPixels);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

bool Button(const char* label, Vector2 size, float fontPixels) {
    FontScope f(fontPixels);
    return ImGui::Button(label, ImVec2(size.x, size.y));
}

bool TextField(const char* id, std::string& text, float width, float fontPixels) {
    FontScope f(fontPixels);
    if (width > 0.f) ImGui::SetNextItemWidth(width);
    return ImGui::InputText(id, &text);
}

void PushColor(int imguiCol, Color c) {
    ImGui::PushStyleColor(imguiCol, ImVec4(c.r, c.g, c.b, c.a));
}
void PopColor(int count) {
    ImGui::PopStyleColor(count);
}

void DrawTexture(Rect r, const Texture* texture, Color tint) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const ImU32 col = ImGui::ColorConvertFloat4ToU32(ImVec4(tint.r, tint.g, tint.b, tint.a));
    if (texture)
        dl->AddImage(const_cast<Texture*>(texture), ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height),
                     ImVec2(0, 0), ImVec2(1, 1), col);
    else
        dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), col);
}

void DrawText(Vector2 p, std::string_view text, float fontPixels, Color color) {
    ImFont* f = GuiSystem::Get().Font(fontPixels);
    if (!f) return;
    ImGui::GetForegroundDrawList()->AddText(
        f, fontPixels, ImVec2(p.x, p.y),
        ImGui::ColorConvertFloat4ToU32(ImVec4(color.r, color.g, color.b, color.a)), text.data(),
        text.data() + text.size());
}

}  // namespace Gui

}  // namespace engine

REGISTER_COMPONENT(engine::GuiBehaviour) {
    t.Base<engine::Component>();
}
