#include "engine/ui/UISystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Draw2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

UISystem* UISystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->FindModule<UISystem>() : nullptr;
}

int UISystem::TargetWidth() {
    RenderSystem* r = RenderSystem::Current();
    return r && r->Renderer() ? r->Width() : Screen::Width();
}

int UISystem::TargetHeight() {
    RenderSystem* r = RenderSystem::Current();
    return r && r->Renderer() ? r->Height() : Screen::Height();
}

void UISystem::Rebuild() {
    entries_.clear();
    roots_.clear();
    Scene* scene = Scene::Active();
    if (!scene) return;
    scene->VisitAll(false, [&](GameObject* g) {
        for (auto* c : g->GetComponents<Canvas>())
            if (c->IsActiveAndEnabled() && c->IsRootCanvas()) roots_.push_back(c);
        return true;
    });
    std::stable_sort(roots_.begin(), roots_.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    const int w = TargetWidth(), h = TargetHeight();
    for (Canvas* c : roots_) {
        c->UpdateLayout(w, h);
        RectTransform* rt = c->rectTransform();
        if (!rt) continue;
        for (Transform* child : rt->Children())
            if (auto* crt = dynamic_cast<RectTransform*>(child)) crt->SyncSubtree();
        Visit(rt, c, c->EventCamera(), 1.f, true, false, Rect());
    }
}

void UISystem::Visit(Transform* t, const Canvas* canvas, const Camera* cam, float alpha, bool blocks,
                     bool hasClip, const Rect& clip) {
    GameObject* g = t->gameObject();
    if (!g->ActiveInHierarchy()) return;
    for (auto* cg : g->GetComponents<CanvasGroup>()) {
        if (!cg->IsActiveAndEnabled()) continue;
        if (cg->ignoreParentGroups) {
            alpha = cg->alpha;
            blocks = cg->blocksRaycasts;
        } else {
            alpha *= cg->alpha;
            blocks = blocks && cg->blocksRaycasts;
        }
    }
    auto* rt = dynamic_cast<RectTransform*>(t);
    Vector2 corners[4];
    if (rt) {
        Vector3 wc[4];
        rt->GetWorldCorners(wc);
        for (int i = 0; i < 4; ++i) corners[i] = RectTransformUtility::WorldToScreenPoint(cam, wc[i]);
    }
    auto* mask = g->GetComponent<Mask>();
    if (mask && !mask->IsActiveAndEnabled()) mask = nullptr;
    if (Graphic* gr = g->GetComponent<Graphic>(); gr && gr->IsActiveAndEnabled() && rt) {
        Entry e;
        e.graphic = gr;
        e.canvas = canvas;
        e.camera = cam;
        std::copy(corners, corners + 4, e.corners);
        e.clip = clip;
        e.clipped = hasClip;
        e.blocksRaycasts = blocks;
        e.alpha = alpha;
        e.visible = !(mask && !mask->showMaskGraphic);
        entries_.push_back(e);
    }
    auto* rm = g->GetComponent<RectMask2D>();
    if (rt && ((rm && rm->IsActiveAndEnabled()) || mask)) {
        Vector2 mn = corners[0], mx = corners[0];
        for (auto& c : corners) {
            mn = Vector2::Min(mn, c);
            mx = Vector2::Max(mx, c);
        }
        Rect r = Rect::MinMaxRect(mn, mx);
        if (hasClip) {
            r = Rect::MinMaxRect(std::max(r.XMin(), clip.XMin()), std::max(r.YMin(), clip.YMin()),
                                 std::max(std::max(r.XMin(), clip.XMin()), std::min(r.XMax(), clip.XMax())),
                                 std::max(std::max(r.YMin(), clip.YMin()), std::min(r.YMax(), clip.YMax())));
        }
        for (Transform* c : t->Children()) Visit(c, canvas, cam, alpha, blocks, true, r);
        return;
    }
    for (Transform* c : t->Children()) Visit(c, canvas, cam, alpha, blocks, hasClip, clip);
}

bool UISystem::Hit(const Entry& e, const Vector2& p) const {
    if (e.clipped &&
        !(p.x >= e.clip.XMin() && p.x <= e.clip.XMax() && p.y >= e.clip.YMin() && p.y <= e.clip.YMax()))
        return false;
    // Inside the convex quad: same side of every edge.
    float sign = 0.f;
    for (int i = 0; i < 4; ++i) {
        const Vector2 a = e.corners[i], b = e.corners[(i + 1) % 4];
        const float c = Vector2::Cross(b - a, p - a);
        if (c == 0.f) continue;
        if (sign == 0.f)
            sign = c;
        else if ((c > 0.f) != (sign > 0.f))
            return false;
    }
    return true;
}

GameObject* UISystem::Raycast(const Vector2& p) const {
    for (size_t i = entries_.size(); i-- > 0;) {
        const Entry& e = entries_[i];
        const Graphic* g = e.graphic.Get();
        if (!g || !g->raycastTarget || !e.blocksRaycasts) continue;
        if (Hit(e, p)) return g->gameObject();
    }
    return nullptr;
}

std::vector<GameObject*> UISystem::RaycastAll(const Vector2& p) const {
    std::vector<GameObject*> out;
    for (size_t i = entries_.size(); i-- > 0;) {
        const Entry& e = entries_[i];
        const Graphic* g = e.graphic.Get();
        if (g && g->raycastTarget && e.blocksRaycasts && Hit(e, p)) out.push_back(g->gameObject());
    }
    return out;
}

void UISystem::OnRender() {
    RenderSystem* r = RenderSystem::Current();
    if (!r || !r->Renderer()) return;
    Rebuild();
    Draw();
}

// Meshes made only of upright quads are drawn as rectangle copies and fills, which the
// software renderer does much faster than general triangles.
bool UISystem::DrawAxisAlignedQuads() {
    SDL_Renderer* r = RenderSystem::Current() ? RenderSystem::Current()->Renderer() : nullptr;
    if (!r || verts_.size() != mesh_.indices.size() / 6 * 4 || mesh_.indices.size() % 6 != 0) return false;
    for (size_t q = 0; q < verts_.size(); q += 4) {
        const int* idx = &mesh_.indices[q / 4 * 6];
        const int b = static_cast<int>(q);
        if (idx[0] != b || idx[1] != b + 1 || idx[2] != b + 2 || idx[3] != b || idx[4] != b + 2 ||
            idx[5] != b + 3)
            return false;
        const Vertex2D* v = &verts_[q];
        if (v[0].position.x != v[1].position.x || v[2].position.x != v[3].position.x ||
            v[1].position.y != v[2].position.y || v[0].position.y != v[3].position.y)
            return false;
    }
    SDL_Texture* tex = mesh_.texture ? mesh_.texture->Handle() : nullptr;
    if (mesh_.texture && !tex) return false;
    const Color c = verts_.empty() ? Color() : verts_[0].color;
    const Color32 c32(c);
    for (const Vertex2D& v : verts_)
        if (!(v.color == c)) return false;
    if (tex) {
        Uint8 r0, g0, b0, a0;
        SDL_GetTextureColorMod(tex, &r0, &g0, &b0);
        SDL_GetTextureAlphaMod(tex, &a0);
        SDL_SetTextureColorMod(tex, c32.r, c32.g, c32.b);
        SDL_SetTextureAlphaMod(tex, c32.a);
        const float tw = static_cast<float>(mesh_.texture->Width()),
                    th = static_cast<float>(mesh_.texture->Height());
        for (size_t q = 0; q < verts_.size(); q += 4) {
            const Vertex2D* v = &verts_[q];
            const float x0 = std::min(v[0].position.x, v[2].position.x),
                        x1 = std::max(v[0].position.x, v[2].position.x);
            const float y0 = std::min(v[0].position.y, v[2].position.y),
                        y1 = std::max(v[0].position.y, v[2].position.y);
            if (x1 <= x0 || y1 <= y0) continue;
            const float u0 = std::min(v[0].uv.x, v[2].uv.x) * tw, u1 = std::max(v[0].uv.x, v[2].uv.x) * tw;
            const float t0 = std::min(v[0].uv.y, v[2].uv.y) * th, t1 = std::max(v[0].uv.y, v[2].uv.y) * th;
            const SDL_Rect src{static_cast<int>(std::lround(u0)), static_cast<int>(std::lround(t0)),
                               std::max(1, static_cast<int>(std::lround(u1 - u0))),
                               std::max(1, static_cast<int>(std::lround(t1 - t0)))};
            const SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
            const SDL_RendererFlip flip =
                static_cast<SDL_RendererFlip>((v[0].uv.x > v[2].uv.x ? SDL_FLIP_HORIZONTAL : 0) |
                                              (v[0].uv.y > v[2].uv.y ? 0 : SDL_FLIP_VERTICAL));
            SDL_RenderCopyExF(r, tex, &src, &dst, 0.0, nullptr, flip);
        }
        SDL_SetTextureColorMod(tex, r0, g0, b0);
        SDL_SetTextureAlphaMod(tex, a0);
        return true;
    }
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, c32.r, c32.g, c32.b, c32.a);
    for (size_t q = 0; q < verts_.size(); q += 4) {
        const Vertex2D* v = &verts_[q];
        const float x0 = std::min(v[0].position.x, v[2].position.x),
                    x1 = std::max(v[0].position.x, v[2].position.x);
        const float y0 = std::min(v[0].position.y, v[2].position.y),
                    y1 = std::max(v[0].position.y, v[2].position.y);
        const SDL_FRect rect{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderFillRectF(r, &rect);
    }
    return true;
}

void UISystem::Draw() {
    const int h = TargetHeight();
    bool clipOn = false;
    Rect clipNow;
    for (const Entry& e : entries_) {
        Graphic* g = e.graphic.Get();
        if (!e.visible || !g) continue;
        Color col = g->color * g->Tint();
        col.a *= e.alpha;
        if (col.a <= 0.f) continue;
        if (e.clipped != clipOn || (e.clipped && !(e.clip == clipNow))) {
            if (e.clipped)
                Draw2D::SetClip(
                    Rect(e.clip.x, static_cast<float>(h) - e.clip.YMax(), e.clip.width, e.clip.height));
            else
                Draw2D::SetClip(std::nullopt);
            clipOn = e.clipped;
            clipNow = e.clip;
        }
        RectTransform* rt = g->rectTransform();
        if (g->DrawsItself()) {
            Vector2 mn = e.corners[0], mx = e.corners[0];
            for (auto& c : e.corners) {
                mn = Vector2::Min(mn, c);
                mx = Vector2::Max(mx, c);
            }
            const Rect lr = rt->GetRect();
            const float ppu = lr.width != 0.f ? (mx.x - mn.x) / lr.width : 1.f;
            static_cast<Text*>(g)->Draw(Rect::MinMaxRect(mn, mx), ppu, col, h);
            continue;
        }
        mesh_.Clear();
        g->BuildMesh(mesh_, col);
        if (mesh_.indices.empty()) continue;
        const Matrix4x4 m = rt->LocalToWorldMatrix();
        verts_.resize(mesh_.vertices.size());
        for (size_t i = 0; i < mesh_.vertices.size(); ++i) {
            const UIVertex& v = mesh_.vertices[i];
            const Vector2 s = RectTransformUtility::WorldToScreenPoint(
                e.camera, m.MultiplyPoint3x4(Vector3(v.position.x, v.position.y, 0.f)));
            verts_[i].position = Vector2(s.x, static_cast<float>(h) - s.y);
            verts_[i].color = v.color;
            verts_[i].uv = v.uv;
        }
        if (!DrawAxisAlignedQuads()) {
            Draw2D::Triangles(verts_.data(), static_cast<int>(verts_.size()), mesh_.indices.data(),
                              static_cast<int>(mesh_.indices.size()), mesh_.texture);
        }
    }
    if (clipOn) Draw2D::SetClip(std::nullopt);
}

}  // namespace engine
