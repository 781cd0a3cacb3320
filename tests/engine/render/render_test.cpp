/*
 * Draws small offscreen scenes and checks the frames, by single pixels or against reference
 * images, and also covers materials, sprites, primitive meshes and lines. The fixture owns an
 * Engine and starts its RenderSystem headless; a test builds cameras and objects, runs one or more
 * frames, and then reads the captured frame through Pixel or ExpectMatchesReference. A frame has
 * to be finished before it can be captured. Modules such as Overlay join in once a test asks the
 * engine for them, and draw from their OnRender. The material, sprite, mesh and line tests do not
 * start a renderer.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Draw2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A small frame whose middle is pixel 90, 160. At orthographicSize 5 it shows 10 units over 320
// rows, or 32 pixels a unit.
constexpr int kW = 180, kH = 320;
const Color kBackground{0.1f, 0.1f, 0.15f, 1};

std::shared_ptr<Material> Mat(Color c, bool unlit = false, float edge = 0) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->unlit = unlit;
    m->edgeWidth = edge;
    return m;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rs.InitHeadless(kW, kH)); }

    Camera* MakeCamera(Vector3 pos = {0, 0, -10}) {
        GameObject* g = eng.GetScene().CreateGameObject("Camera");
        g->tag = "MainCamera";
        g->transform()->SetPosition(pos);
        auto* c = g->AddComponent<Camera>();
        c->backgroundColor = kBackground;
        return c;
    }
    MeshRenderer* Prim(PrimitiveType t, Vector3 pos, Vector3 scale, std::shared_ptr<Material> m,
                       Vector3 euler = {}) {
        GameObject* g = CreatePrimitive(t);
        g->transform()->SetPosition(pos);
        g->transform()->SetLocalScale(scale);
        g->transform()->SetEulerAngles(euler);
        auto* r = g->GetComponent<MeshRenderer>();
        r->SetSharedMaterial(std::move(m));
        return r;
    }
    // RGBA of a pixel of the last frame, origin top-left.
    Color32 Pixel(int x, int y) {
        // Each call captures the whole frame and frees it again, so a test that needs many pixels
        // should take one capture itself.
        SDL_Surface* s = rs.CaptureLastFrame();
        // EXPECT and a plain return are used because a gtest ASSERT needs a function that returns
        // void.
        EXPECT_NE(s, nullptr);
        if (!s) return {};
        const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        Color32 c{p[0], p[1], p[2], p[3]};
        SDL_FreeSurface(s);
        return c;
    }
    // Alpha is left out of the comparison. The wanted colour is converted to bytes first, so tol
    // counts byte steps: 6 accepts 249 to 255 for a full channel.
    static bool Close(Color32 a, Color b, int tol = 6) {
        const Color32 e(b);
        return std::abs(a.r - e.r) <= tol && std::abs(a.g - e.g) <= tol && std::abs(a.b - e.b) <= tol;
    }

    // The last frame against reference/<name>.png; KORVANE_UPDATE_REFERENCE=1 writes the reference.
    void ExpectMatchesReference(const std::string& name) {
        const fs::path ref = fs::path(KORVANE_SOURCE_DIR) / "tests/engine/render/reference" / (name + ".png");
        const char* update = std::getenv("KORVANE_UPDATE_REFERENCE");
        // In update mode the frame is written in place of the comparison and the test is reported
        // as skipped. GTEST_SKIP leaves this function only, so calls to it stand last in their
        // tests.
        if (update && std::string(update) == "1") {
            ASSERT_TRUE(rs.SaveScreenshot(ref.string()));
            GTEST_SKIP() << "reference written: " << ref;
        }
        SDL_Surface* actual = rs.CaptureLastFrame();
        ASSERT_NE(actual, nullptr);
        SDL_Surface* loaded = IMG_Load(ref.string().c_str());
        ASSERT_NE(loaded, nullptr) << "missing reference " << ref << " (run with KORVANE_UPDATE_REFERENCE=1)";
        // The loaded PNG may come in another pixel layout. After conversion both images have four
        // bytes per pixel in R, G, B, A order and can be compared byte by byte.
        SDL_Surface* expected = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_EQ(expected->w, actual->w);
        ASSERT_EQ(expected->h, actual->h);
        long differing = 0;
        double sum = 0;
        for (int y = 0; y < actual->h; ++y) {
            const auto* a = static_cast<const Uint8*>(actual->pixels) + y * actual->pitch;
            const auto* e = static_cast<const Uint8*>(expected->pixels) + y * expected->pitch;
            for (int x = 0; x < actual->w * 4; ++x) {
                const int d = std::abs(a[x] - e[x]);
                sum += d;
                if (d > 24) ++differing;
            }
        }
        // Channel values, not pixels: 180 * 320 * 4 = 230400, so at most 691 of them may be off by
        // more than 24. The mean catches what that count misses: a whole frame off by 2 has no
        // differing value, yet its mean of 2 fails.
        const double total = static_cast<double>(actual->w) * actual->h * 4;
        const fs::path out = fs::path(::testing::TempDir()) / (name + ".actual.png");
        if (differing / total > 0.003 || sum / total > 1.0) IMG_SavePNG(actual, out.string().c_str());
        EXPECT_LE(differing / total, 0.003) << "see " << out;
        EXPECT_LE(sum / total, 1.0) << "mean difference; see " << out;
        SDL_FreeSurface(actual);
        SDL_FreeSurface(expected);
    }

    // Declared before rs, which is a reference taken from it; members are initialised in the order
    // of declaration.
    Engine eng;
    RenderSystem& rs = eng.GetModule<RenderSystem>();
};

TEST_F(RenderTest, PrimitivesMatchTheReference) {
    Camera* cam = MakeCamera({0, 1, -9});
    cam->transform()->SetEulerAngles({8, 0, 0});
    // A floor reaching behind the camera exercises near-plane clipping.
    Prim(PrimitiveType::Plane, {0, -2.5f, 0}, {3, 1, 3}, Mat(Color(0.3f, 0.32f, 0.4f)));
    Prim(PrimitiveType::Cube, {-1.6f, 1.8f, 0}, {1.4f, 1.4f, 1.4f}, Mat(Color(0.2f, 0.22f, 0.3f), false, 2),
         {20, 30, 0});
    Prim(PrimitiveType::Sphere, {1.5f, 1.8f, 0}, {1.5f, 1.5f, 1.5f}, Mat(Color(0.95f, 0.3f, 0.3f)));
    Prim(PrimitiveType::Capsule, {-1.5f, -1.0f, 0}, {0.9f, 0.9f, 0.9f}, Mat(Color(0.3f, 0.8f, 1.0f)));
    Prim(PrimitiveType::Cylinder, {1.5f, -1.0f, 0}, {1.0f, 0.7f, 1.0f},
         Mat(Color(1.0f, 0.8f, 0.2f), false, 1.5f), {-25, 0, 0});
    auto quadMat = Mat(Color::White(), true);
    quadMat->texture = Sprite::Builtin("builtin/circle")->texture;
    Prim(PrimitiveType::Quad, {0, 4.2f, 0}, {1.2f, 1.2f, 1}, quadMat);
    eng.RunFrames(1);
    ExpectMatchesReference("primitives");
}

class Overlay : public EngineModule {
public:
    int Order() const override { return 100; }
    void OnRender() override {
        Draw2D::NineSlice({10, 250, 160, 60}, *Sprite::Builtin("builtin/rounded"), Color(1, 1, 1, 0.85f),
                          0.5f);
        // The fill below is 160x50 and the clip lies wholly inside it, so just the 60x20 part from
        // 20, 262 to 80, 282 turns blue. Setting nullopt afterwards lifts the clip for later
        // drawing.
        Draw2D::SetClip(Rect(20, 262, 60, 20));
        Draw2D::FillRect({10, 255, 160, 50}, Color(0.2f, 0.6f, 1.0f, 1));
        Draw2D::SetClip(std::nullopt);
    }
};

TEST_F(RenderTest, SpritesLinesTrailsAndARenderTextureMatchTheReference) {
    Camera* cam = MakeCamera();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    // Bit 8 is cleared here and is the only one set in rtCam's mask, so the sphere goes to the
    // texture alone, and the other objects, left on their default layer, to the frame alone.
    cam->cullingMask = ~(1 << 8);

    // A second camera draws layer 8 into a texture that a sprite then shows.
    auto rt = std::make_shared<RenderTexture>(64, 64);
    GameObject* rtCamObj = eng.GetScene().CreateGameObject("RT Camera");
    rtCamObj->transform()->SetPosition({100, 0, -3});
    auto* rtCam = rtCamObj->AddComponent<Camera>();
    rtCam->targetTexture = rt;
    rtCam->cullingMask = 1 << 8;
    rtCam->backgroundColor = Color(0.2f, 0.5f, 0.3f);
    Prim(PrimitiveType::Sphere, {100, 0, 0}, {1.5f, 1.5f, 1.5f}, Mat(Color(1, 0.9f, 0.3f)))
        ->gameObject()
        ->layer = 8;
    GameObject* shown = eng.GetScene().CreateGameObject("Shown");
    shown->transform()->SetPosition({1.2f, 2.5f, 0});
    auto* shownSr = shown->AddComponent<SpriteRenderer>();
    shownSr->sprite = Sprite::Create(rt);
    shownSr->size = {1.8f, 1.8f};

    GameObject* card = eng.GetScene().CreateGameObject("Card");
    card->transform()->SetPosition({-1.3f, 2.5f, 0});
    auto* sr = card->AddComponent<SpriteRenderer>();
    sr->sprite = Sprite::Builtin("builtin/circle");
    sr->color = Color(0.9f, 0.3f, 0.5f);
    sr->size = {1.6f, 1.6f};

    GameObject* line = eng.GetScene().CreateGameObject("Line");
    auto* lr = line->AddComponent<LineRenderer>();
    lr->SetPositions({{-2, -1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {2, -1, 0}});
    lr->SetWidth(0.3f, 0.05f);
    lr->SetColors(Color(1, 1, 1), Color(0.3f, 0.6f, 1));

    GameObject* mover = eng.GetScene().CreateGameObject("Mover");
    auto* trail = mover->AddComponent<TrailRenderer>();
    trail->time = 1.0f;
    trail->startWidth = 0.4f;
    trail->startColor = Color(1, 0.6f, 0.1f, 1);
    eng.GetModule<Overlay>();
    // One step per frame, because the trail samples the object's position as frames run. Moving
    // 0.13 units right each time, the object ends at -2 + 30 * 0.13 = 1.9 along a sine wave.
    for (int i = 0; i <= 30; ++i) {
        mover->transform()->SetPosition({-2.0f + i * 0.13f, -3.0f + 0.8f * std::sin(i * 0.3f), 0});
        eng.RunFrames(1);
    }
    EXPECT_GT(trail->PositionCount(), 10);
    ExpectMatchesReference("sprites_lines");
}

TEST_F(RenderTest, NearerTrianglesCoverFartherOnesUnlessSortingOrderSaysOtherwise) {
    MakeCamera();
    const Color near{1, 0, 0}, far{0, 0, 1};
    // Created far-last and near-last: depth decides, not creation order.
    for (bool nearFirst : {true, false}) {
        std::vector<MeshRenderer*> made;
        for (int k = 0; k < 2; ++k) {
            // With nearFirst set the quads are made near, far; without it, k == 0 gives false and
            // the order is far, near.
            const bool isNear = (k == 0) == nearFirst;
            made.push_back(Prim(PrimitiveType::Quad, {0, 0, isNear ? 0.0f : 2.0f}, {3, 3, 1},
                                Mat(isNear ? near : far, true)));
        }
        eng.RunFrames(1);
        EXPECT_TRUE(Close(Pixel(kW / 2, kH / 2), near)) << "nearFirst " << nearFirst;
        MeshRenderer* farOne = made[nearFirst ? 1 : 0];
        // Order 1 lifts the far quad above the near one although it is 2 units deeper, so sorting
        // order has to be compared before depth.
        farOne->sortingOrder = 1;
        eng.RunFrames(1);
        EXPECT_TRUE(Close(Pixel(kW / 2, kH / 2), far)) << "sorting order first";
        for (auto* m : made) DestroyImmediate(m->gameObject());
    }
}

// A mesh submitted at once, for comparison with MeshRenderer, whose meshes are done later.
class ImmediateMesh : public Renderer {
public:
    std::shared_ptr<Mesh> mesh;
    void Render(RenderQueue& q) override {
        q.MeshTriangles(*mesh, transform()->LocalToWorldMatrix(), ActiveMaterial(), sortingOrder);
    }
};
// One unlit triangle around the object, at its z (the depth of a quad there).
class FlatTriangle : public Renderer {
public:
    Color color;
    void Render(RenderQueue& q) override {
        const Vector3 p = transform()->Position();
        // Built from world positions, so the object's rotation and scale have no effect. All three
        // corners share one z, which ties with the quads in the grid below.
        q.Triangle({p + Vector3(-1.5f, -1, 0), color, {}}, {p + Vector3(0, 2, 0), color, {}},
                   {p + Vector3(1.5f, -1, 0), color, {}}, nullptr, 0);
    }
};

// Triangles at the same depth keep submission order, also between meshes queued for the workers
// and triangles other renderers submit between them: the frame is the same as with every mesh
// submitted at once.
TEST_F(RenderTest, QueuedMeshesKeepSubmissionOrder) {
    Camera* cam = MakeCamera();
    const Color colors[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    std::vector<uint8_t> frames[2];
    for (int immediate = 0; immediate < 2; ++immediate) {
        std::vector<GameObject*> made;
        // Eight columns 0.8 apart and five rows 2 apart hold quads 3 units wide, so neighbours
        // overlap. All lie at z 0, which leaves submission order to decide the colour of shared
        // pixels.
        for (int i = 0; i < 40; ++i) {
            GameObject* g = eng.GetScene().CreateGameObject("Part");
            g->transform()->SetPosition({-3.0f + (i % 8) * 0.8f, -5.0f + (i / 8) * 2.0f, 0});
            // Every fifth object, 8 of the 40, is a triangle submitted directly, and so lands
            // between queued meshes in the first round. Number 39 is one of them, and 39 % 4 = 3
            // gives it the yellow checked below.
            if (i % 5 == 4) {
                g->AddComponent<FlatTriangle>()->color = colors[i % 4];
            } else {
                g->transform()->SetLocalScale({3, 3, 1});
                Renderer* r = nullptr;
                if (immediate) {
                    auto* m = g->AddComponent<ImmediateMesh>();
                    m->mesh = Mesh::Primitive(PrimitiveType::Quad);
                    r = m;
                } else {
                    g->AddComponent<MeshFilter>()->primitive = PrimitiveType::Quad;
                    r = g->AddComponent<MeshRenderer>();
                }
                r->SetSharedMaterial(Mat(colors[i % 4], true));
            }
            made.push_back(g);
        }
        eng.RunFrames(1);
        // The last triangle submitted covers the quads before it.
        const Vector3 at = cam->WorldToScreenPoint(made.back()->transform()->Position());
        // WorldToScreenPoint counts rows from the bottom and Pixel from the top, so the row is
        // turned over.
        EXPECT_TRUE(Close(Pixel(static_cast<int>(at.x), kH - 1 - static_cast<int>(at.y)), colors[3]))
            << "immediate " << immediate;
        SDL_Surface* s = rs.CaptureLastFrame();
        ASSERT_NE(s, nullptr);
        const auto* p = static_cast<const uint8_t*>(s->pixels);
        frames[immediate].assign(p, p + static_cast<size_t>(s->pitch) * s->h);
        SDL_FreeSurface(s);
        for (GameObject* g : made) DestroyImmediate(g);
    }
    // Exact equality, without a tolerance: one pixel decided differently between the two ways of
    // submitting fails the test.
    EXPECT_TRUE(frames[0] == frames[1]);
}

TEST_F(RenderTest, CulledLayersDisabledRenderersAndBackFacesDrawNothing) {
    Camera* cam = MakeCamera();
    MeshRenderer* cube = Prim(PrimitiveType::Cube, {0, 0, 0}, {2, 2, 2}, Mat(Color(0, 1, 0), true));
    eng.RunFrames(1);
    // Shows that the cube is drawn at all; without this the background checks below would pass for
    // a cube that never appears.
    ASSERT_TRUE(Close(Pixel(kW / 2, kH / 2), Color(0, 1, 0)));

    cube->gameObject()->layer = 5;
    cam->cullingMask = ~(1 << 5);
    eng.RunFrames(1);
    EXPECT_TRUE(Close(Pixel(kW / 2, kH / 2), kBackground)) << "culled layer";
    // The mask is put back before the next step, as the enabled state is later, so each check has
    // one cause. -1 has all bits set and shows all layers.
    cam->cullingMask = -1;

    cube->SetEnabled(false);
    eng.RunFrames(1);
    EXPECT_TRUE(Close(Pixel(kW / 2, kH / 2), kBackground)) << "disabled renderer";
    cube->SetEnabled(true);

    // From inside a closed mesh every face is turned away.
    cam->transform()->SetPosition({0, 0, 0});
    eng.RunFrames(1);
    EXPECT_TRUE(Close(Pixel(kW / 2, kH / 2), kBackground)) << "back faces";
}

// Meshes past the viewport's sides are skipped whole, but not those whose faces or edge lines
// still reach into it: a cube across the left side, one just past the right side with wide
// edge lines, and one far below.
TEST_F(RenderTest, MeshesJustPastTheViewportStillShowWhatReachesIn) {
    Camera* cam = MakeCamera();
    cam->orthographic = true;
    cam->orthographicSize = 5;  // 32 pixels a unit
    // Half the frame is 90 pixels, which at 32 a unit is 2.8125 units, so a cube centred at -halfW
    // has 16 of its 32 pixel columns inside the frame.
    const float halfW = kW / 2.0f / 32.0f;
    auto edged = Mat(Color(0, 1, 0), true, 12);
    edged->edgeColor = Color(1, 0, 0);
    Prim(PrimitiveType::Cube, {-halfW, 0, 0}, {1, 1, 1}, Mat(Color(0, 1, 0), true));
    // Its left side 3 pixels past the right edge: the edge line, 12 pixels wide, reaches 3 in.
    Prim(PrimitiveType::Cube, {halfW + 0.5f + 3.0f / 32.0f, 2, 0}, {1, 1, 1}, edged);
    Prim(PrimitiveType::Cube, {0, -20, 0}, {1, 1, 1}, edged);
    eng.RunFrames(1);
    EXPECT_TRUE(Close(Pixel(0, kH / 2), Color(0, 1, 0))) << "across the side";
    // The second cube is 2 units up, which is 64 rows above the middle. A 12 pixel line centred on
    // a side 3 pixels outside covers 6 to each side, so the last 3 columns turn red.
    EXPECT_TRUE(Close(Pixel(kW - 1, kH / 2 - 64), Color(1, 0, 0))) << "edge line reaching in";
    EXPECT_TRUE(Close(Pixel(kW / 2, kH - 1), kBackground)) << "far past";
}

TEST_F(RenderTest, FacesTurnedToTheLightAreBrighter) {
    // Six up, six back and tilted by 45 degrees, the camera looks at the origin, and the middle of
    // the cube's front top edge, {0, 1.5, -1.5}, falls on the middle of the frame. So 30 rows
    // above is the top face and 30 below the front, both seen at the same angle.
    MakeCamera({0, 6, -6})->transform()->SetEulerAngles({45, 0, 0});
    Prim(PrimitiveType::Cube, {0, 0, 0}, {3, 3, 3}, Mat(Color::White()));
    eng.RunFrames(1);
    // The top face looks up toward the light; the front face looks at the camera.
    const Color32 top = Pixel(kW / 2, kH / 2 - 30), front = Pixel(kW / 2, kH / 2 + 30);
    EXPECT_GT(top.r, front.r);
    EXPECT_GT(front.r, 60) << "ambient keeps faces visible";
}

// Drawing on the offscreen target is kept until the end of the frame: a texture drawn and
// freed in the same frame (another one possibly taking its memory) still shows its own pixels.
class FreedTextureOverlay : public EngineModule {
public:
    int Order() const override { return 100; }
    void OnRender() override {
        std::shared_ptr<Texture> red = Texture::Solid(Color(1, 0, 0, 1));
        // Draw2D gets a bare pointer, and the reset below drops this function's reference before
        // the frame is finished.
        Draw2D::Quad({20, 20, 40, 40}, Color::White(), red.get());
        red.reset();
        blue = Texture::Solid(Color(0, 0, 1, 1));
        Draw2D::Quad({100, 20, 40, 40}, Color::White(), blue.get());
    }
    std::shared_ptr<Texture> blue;
};

TEST_F(RenderTest, ATextureFreedDuringTheFrameIsDrawnWithItsOwnPixels) {
    MakeCamera();
    eng.GetModule<FreedTextureOverlay>();
    eng.RunFrames(1);
    EXPECT_TRUE(Close(Pixel(40, 40), Color(1, 0, 0)));
    EXPECT_TRUE(Close(Pixel(120, 40), Color(0, 0, 1)));
}

// A texture whose pixels are rewritten in place (Reshape), drawn after each rewrite in the
// same frame: growing past its room, then shrinking inside it. Every drawing shows the pixels
// it was given.
class ReshapedTextureOverlay : public EngineModule {
public:
    int Order() const override { return 100; }
    void OnRender() override {
        const struct {
            int w, h;
            uint8_t r, g, b;
            float x;
        } steps[] = {{8, 8, 255, 0, 0, 10}, {64, 16, 0, 0, 255, 70}, {4, 4, 0, 255, 0, 130}};
        // The three sizes hold 256, 4096 and 64 bytes of pixels: the second is 16 times the first,
        // and the last fits into what is already there.
        for (const auto& s : steps) {
            int pitch = 0;
            uint8_t* p = tex.Reshape(s.w, s.h, pitch);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(tex.Width(), s.w);
            ASSERT_EQ(tex.Height(), s.h);
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) {
                    uint8_t* q = p + y * pitch + x * 4;
                    q[0] = s.r, q[1] = s.g, q[2] = s.b, q[3] = 255;
                }
            // The same texture object is drawn three times, so a drawing that looked up the pixels
            // at the end of the frame would show green in all three places.
            Draw2D::Quad({s.x, 20, 40, 40}, Color::White(), &tex);
        }
    }
    Texture tex;
};

TEST_F(RenderTest, ATextureRewrittenDuringTheFrameIsDrawnWithThePixelsOfEachDrawing) {
    MakeCamera();
    eng.GetModule<ReshapedTextureOverlay>();
    eng.RunFrames(1);
    EXPECT_TRUE(Close(Pixel(30, 40), Color(1, 0, 0)));
    EXPECT_TRUE(Close(Pixel(90, 40), Color(0, 0, 1)));
    EXPECT_TRUE(Close(Pixel(150, 40), Color(0, 1, 0)));
}

TEST_F(RenderTest, TexturesSurviveANewRenderer) {
    MakeCamera();
    auto m = Mat(Color::White(), true);
    m->texture = Texture::Solid(Color(1, 0.5f, 0));
    Prim(PrimitiveType::Quad, {0, 0, 0}, {4, 4, 1}, m);
    eng.RunFrames(1);
    EXPECT_TRUE(Close(Pixel(kW / 2, kH / 2), Color(1, 0.5f, 0)));
    const uint64_t gen = RenderSystem::Generation();
    // Starting again replaces the renderer, which the changed generation shows. The material and
    // its texture are left as they are, so the second frame must draw them from what they still
    // hold.
    ASSERT_TRUE(rs.InitHeadless(kW, kH));
    EXPECT_NE(RenderSystem::Generation(), gen);
    eng.RunFrames(1);
    EXPECT_TRUE(Close(Pixel(kW / 2, kH / 2), Color(1, 0.5f, 0)));
}

TEST_F(RenderTest, ScreenshotNeedsAFinishedFrameAndWritesAPng) {
    const fs::path out = fs::path(::testing::TempDir()) / "h5a_shot.png";
    {
        LogCapture logs;
        // Must come before the first RunFrames: with no finished frame there is nothing to save,
        // and false is the answer.
        EXPECT_FALSE(rs.SaveScreenshot(out.string()));
    }
    MakeCamera();
    eng.RunFrames(1);
    ASSERT_TRUE(rs.SaveScreenshot(out.string()));
    SDL_Surface* s = IMG_Load(out.string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, kW);
    EXPECT_EQ(s->h, kH);
    SDL_FreeSurface(s);
    LogCapture logs;
    EXPECT_FALSE(rs.SaveScreenshot("/nonexistent-dir/x.png"));
}

TEST_F(RenderTest, ARenderTextureWritesWhatItsCameraDrewAsAPng) {
    const fs::path out = fs::path(::testing::TempDir()) / "render_texture.png";
    auto rt = std::make_shared<RenderTexture>(24, 40);
    Camera* cam = MakeCamera();
    cam->backgroundColor = Color(0.f, 0.f, 1.f, 1.f);
    cam->targetTexture = rt;
    // Renders this camera by itself, without an engine frame. The test adds nothing to draw, so
    // the texture is filled with the background, and 0 and 255 can be checked exactly.
    cam->Render();
    std::string error;
    ASSERT_TRUE(rt->SavePng(out.string(), error)) << error;
    SDL_Surface* loaded = IMG_Load(out.string().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    EXPECT_EQ(s->w, 24);
    EXPECT_EQ(s->h, 40);
    const auto* px = static_cast<const uint8_t*>(s->pixels) + 20 * s->pitch + 12 * 4;
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[2], 255);
    SDL_FreeSurface(s);

    EXPECT_FALSE(rt->SavePng("/nonexistent-dir/x.png", error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
    // Comes last, since nothing can be read from the texture afterwards. The error is then cleared
    // so that the message left by the failed path above cannot pass for a new one.
    rs.Close();
    error.clear();
    EXPECT_FALSE(rt->SavePng(out.string() + ".2", error)) << "no renderer to read with";
    EXPECT_FALSE(error.empty());
}

TEST(MaterialTest, RendererCopyLeavesTheSharedMaterialAlone) {
    Engine eng;
    auto shared = Mat(Color::Red());
    shared->name = "Red";
    GameObject* a = CreatePrimitive(PrimitiveType::Cube);
    GameObject* b = CreatePrimitive(PrimitiveType::Cube);
    auto* ra = a->GetComponent<MeshRenderer>();
    auto* rb = b->GetComponent<MeshRenderer>();
    ra->SetSharedMaterial(shared);
    rb->SetSharedMaterial(shared);
    // The first call to material() replaces the renderer's shared material with a copy of its own,
    // and later calls return that same copy. The other renderer and the caller's pointer still see
    // the original.
    Material* own = ra->material();
    EXPECT_EQ(ra->material(), own) << "one copy per renderer";
    own->color = Color::Blue();
    EXPECT_EQ(shared->color, Color::Red());
    EXPECT_EQ(rb->ActiveMaterial().color, Color::Red());
    EXPECT_EQ(ra->sharedMaterial.get(), own);
    EXPECT_EQ(own->name, "Red (Instance)");
}

TEST(MaterialTest, JsonFieldsAndErrors) {
    std::string err;
    auto m = Material::FromJson(
        R"({"shader":"Unlit","color":"#FF8000","keywords":["GLOW"],"renderQueue":3000,"edgeWidth":2,)"
        R"("edgeColor":[1,1,1,0.5],"texture":"builtin/white","unlit":true})",
        ".", err);
    ASSERT_TRUE(m) << err;
    EXPECT_EQ(m->shader, "Unlit");
    EXPECT_EQ(m->color, Color(1, 128 / 255.0f, 0));
    EXPECT_TRUE(m->IsKeywordEnabled("GLOW"));
    EXPECT_EQ(m->renderQueue, 3000);
    EXPECT_EQ(m->edgeColor, Color(1, 1, 1, 0.5f));
    EXPECT_TRUE(m->texture);
    EXPECT_TRUE(m->unlit);

    // Each text is paired with a part of the message it must cause, so the wording around it is
    // free to change. 1e400 is too large for a double, so the parse fails as a whole and the
    // message is the one for a non-object, not the one that -1 gets.
    const struct {
        const char* json;
        const char* error;
    } bad[] = {
        {"[1]", "not a JSON object"},
        {R"({"colour":"#fff"})", "unknown field 'colour'"},
        {R"({"color":"red"})", "'color' must be"},
        {R"({"edgeWidth":-1})", "'edgeWidth' must be"},
        {R"({"texture":"../secret"})", "'texture' must be a relative asset path"},
        {R"({"texture":"/etc/x"})", "'texture' must be a relative asset path"},
        {R"({"texture":"missing/tex"})", "texture 'missing/tex'"},
        {R"({"edgeWidth":1e400})", "not a JSON object"},
    };
    for (const auto& c : bad) {
        err.clear();
        EXPECT_FALSE(Material::FromJson(c.json, ".", err)) << c.json;
        EXPECT_NE(err.find(c.error), std::string::npos) << c.json << " -> " << err;
    }
}

TEST(MaterialTest, LoaderResolvesTexturesUnderTheAssetRoot) {
    const fs::path root = fs::path(::testing::TempDir()) / "h5a_assets";
    fs::create_directories(root / "materials");
    fs::create_directories(root / "tex");
    auto tex = Texture::Solid(Color::Green());
    ASSERT_EQ(IMG_SavePNG(tex->Surface(), (root / "tex/green.png").string().c_str()), 0);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the loader reads it.
    std::ofstream(root / "materials/Wall.json") << R"({"color":"#808080","texture":"tex/green"})";
    const AssetLoader* loader = AssetLoaders::Find(std::type_index(typeid(Material)));
    ASSERT_NE(loader, nullptr);
    std::string err;
    // The loader gets both the file path and the asset name. The texture "tex/green" is found
    // under the root and without an extension, not beside the material in materials/.
    auto asset = loader->load((root / "materials/Wall.json").string(), "materials/Wall", err);
    auto* mat = dynamic_cast<Material*>(asset.get());
    ASSERT_NE(mat, nullptr) << err;
    EXPECT_EQ(mat->name, "Wall");
    ASSERT_TRUE(mat->texture);
    EXPECT_EQ(mat->texture->Width(), 4);
    fs::remove_all(root);
}

TEST(MaterialTest, ResourcesLoadMaterialsAndGeneratedSprites) {
    const fs::path root = fs::path(::testing::TempDir()) / "h5a_resources";
    fs::create_directories(root / "materials");
    std::ofstream(root / "materials/Edge.json")
        << R"({"color":"#202838","edgeWidth":2,"texture":"builtin/white"})";
    // The root is shared by the whole process, so it is saved here and put back at the end for
    // later tests.
    const std::string oldRoot = Resources::Root();
    Resources::SetRoot(root.string());
    std::string err;
    auto mat = Resources::Load<Material>("materials/Edge", &err);
    ASSERT_TRUE(mat) << err;
    EXPECT_EQ(mat->edgeWidth, 2.0f);
    auto rounded = Resources::Load<Sprite>("builtin/rounded", &err);
    ASSERT_TRUE(rounded) << err;
    // Compares pointers: loading by name gives the very object Builtin returns, not a second copy.
    EXPECT_EQ(rounded, Sprite::Builtin("builtin/rounded"));
    EXPECT_FALSE(Resources::Load<Material>("materials/Missing", &err));
    Resources::SetRoot(oldRoot);
    fs::remove_all(root);
}

TEST_F(RenderTest, ShippedDemoTemplateInstantiatesAndDraws) {
    const std::string oldRoot = Resources::Root();
    Resources::SetRoot((fs::path(KORVANE_SOURCE_DIR) / "assets").string());
    std::string err;
    auto demo = Resources::Load<Template>("demo/Demo", &err);
    // Put back before the checks, because a failed ASSERT returns at once and would leave the root
    // changed for other tests.
    Resources::SetRoot(oldRoot);
    ASSERT_TRUE(demo) << err;
    ASSERT_NE(Instantiate(demo), nullptr);
    ASSERT_NE(Camera::Main(), nullptr);
    eng.RunFrames(1);
    // The hero's body sits left of the middle near the floor.
    const Vector3 hero = Camera::Main()->WorldToScreenPoint({-1.5f, -6.55f, 0});
    const Color32 c = Pixel(static_cast<int>(hero.x), kH - 1 - static_cast<int>(hero.y));
    EXPECT_GT(c.b, 150) << "bright hero at " << hero.x << "," << hero.y;
}

TEST(SpriteTest, BuiltinSpritesAreGeneratedByName) {
    const AssetLoader* loader = AssetLoaders::Find(std::type_index(typeid(Sprite)));
    ASSERT_NE(loader, nullptr);
    for (const char* name : {"builtin/white", "builtin/circle", "builtin/rounded"}) {
        auto s = std::dynamic_pointer_cast<Sprite>(loader->generate(name));
        ASSERT_TRUE(s) << name;
        EXPECT_TRUE(s->texture) << name;
        EXPECT_EQ(s->rect.width, static_cast<float>(s->texture->Width())) << name;
    }
    EXPECT_FALSE(loader->generate("builtin/nope"));
    EXPECT_GT(Sprite::Builtin("builtin/rounded")->border.x, 0.0f);
    EXPECT_EQ(Sprite::Builtin("builtin/circle"), Sprite::Builtin("builtin/circle"));
}

TEST(MeshTest, ClosedPrimitivesWindOutwardAndOutlineTheirSharpEdges) {
    // A cylinder counts its two rims: 28 is 14 segments each, and 20 in the coarse form is 10. Its
    // curved side adds none, just as the sphere and the capsule have none.
    const struct {
        PrimitiveType type;
        bool coarse;
        size_t sharpEdges;
    } cases[] = {{PrimitiveType::Cube, false, 12},   {PrimitiveType::Sphere, false, 0},
                 {PrimitiveType::Capsule, false, 0}, {PrimitiveType::Cylinder, false, 28},
                 {PrimitiveType::Sphere, true, 0},   {PrimitiveType::Capsule, true, 0},
                 {PrimitiveType::Cylinder, true, 20}};
    for (const auto& c : cases) {
        auto m = Mesh::Primitive(c.type, c.coarse);
        const std::string what = m->name + (c.coarse ? " coarse" : "");
        for (int f = 0; f < m->FaceCount(); ++f) {
            const Vector3 centroid =
                (m->vertices[m->triangles[f * 3]] + m->vertices[m->triangles[f * 3 + 1]] +
                 m->vertices[m->triangles[f * 3 + 2]]) /
                3.0f;
            // Works because these shapes are convex and centred on the origin, so an outward
            // normal points to the same side as the vector to the face's middle. A hollow or
            // shifted mesh would need another test.
            ASSERT_GT(Vector3::Dot(m->faceNormals[f], centroid), 0.0f) << what << " face " << f;
        }
        EXPECT_EQ(m->sharpEdges.size(), c.sharpEdges) << what;
        // A negative face1 would mark an edge with a single face beside it, as on the open border
        // of the quad.
        for (const auto& e : m->sharpEdges) EXPECT_GE(e.face1, 0) << what << " is closed";
    }
    EXPECT_NE(Mesh::Primitive(PrimitiveType::Sphere, true), Mesh::Primitive(PrimitiveType::Sphere));
    EXPECT_EQ(Mesh::Primitive(PrimitiveType::Cube, true), Mesh::Primitive(PrimitiveType::Cube));
    EXPECT_EQ(Mesh::Primitive(PrimitiveType::Quad)->sharpEdges.size(), 4u) << "open border";
}

TEST(LineTest, PositionsAndTrailLifetime) {
    Engine eng;
    GameObject* g = eng.GetScene().CreateGameObject("L");
    auto* lr = g->AddComponent<LineRenderer>();
    lr->SetPositionCount(2);
    lr->SetPosition(1, {1, 2, 3});
    // Index 5 is outside the count of 2: the write is ignored and the line does not grow. Reading
    // index 7 below likewise gives a default vector.
    lr->SetPosition(5, {9, 9, 9});
    EXPECT_EQ(lr->PositionCount(), 2);
    EXPECT_EQ(lr->GetPosition(1), Vector3(1, 2, 3));
    EXPECT_EQ(lr->GetPosition(7), Vector3());

    auto* trail = g->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    for (int i = 0; i < 10; ++i) {
        g->transform()->SetPosition({i * 0.2f, 0, 0});
        eng.RunFrames(1);
    }
    EXPECT_EQ(trail->PositionCount(), 10);
    trail->emitting = false;
    // With emitting off no points are added, and 0.6 seconds are longer than the trail's 0.5, so
    // all ten run out.
    eng.RunSeconds(0.6);
    EXPECT_EQ(trail->PositionCount(), 0) << "points older than time go";
    trail->emitting = true;
    eng.RunFrames(3);
    EXPECT_EQ(trail->PositionCount(), 1) << "a still object keeps one point";
    trail->Clear();
    EXPECT_EQ(trail->PositionCount(), 0);
}

}  // namespace
