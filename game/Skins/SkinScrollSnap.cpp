/*
 * Keeps a scrolling grid of skin cells filled from a pool. SetGroup stores the group's lists, and
 * RebuildItemsAndSnapTo must follow it, because the rebuild sizes the content, returns old cells
 * to the pool and resets the cached row range. Content movement, by drag or by eased scroll, then
 * passes through UpdateVisibleItems, which recycles cells that left the range and shows those that
 * entered it. Taps come back from a cell with its global skin index, are translated to a local
 * index and end in SnapTo, which selects, scrolls and raises the selection event.
 */
#include "game/Skins/SkinScrollSnap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/UISystem.h"
#include "game/Managers/LevelManager.h"

using Korvane::Managers::LevelManager;
using Status = SkinOwnership::SkinStatus;
using Acq = SkinCatalog::SkinAcquisitionType;

namespace {
constexpr float kScrollDuration = 0.3f;
}

void SkinScrollSnap::Awake() {
    FindParts();
}

// Runs from Awake and again at each rebuild, so references already set are kept, and the listener
// is removed before it is added to leave one subscription however often this runs.
void SkinScrollSnap::FindParts() {
    if (!scrollRect) scrollRect = GetComponent<engine::ScrollRect>();
    engine::ScrollRect* sr = scrollRect.Get();
    if (!content && sr) content = sr->content;
    if (!sr) return;
    sr->horizontal = false;
    sr->vertical = true;
    sr->movementType = engine::MovementType::Elastic;
    sr->onValueChanged.Remove(this, &SkinScrollSnap::OnScrollValueChanged);
    sr->onValueChanged.Add(this, &SkinScrollSnap::OnScrollValueChanged);
}

// The scroll rect and the active cells hold callbacks into this object, so they are detached
// before it goes. Pooled cells need nothing here: Recycle and RecycleAll unbind a cell before
// pooling it.
void SkinScrollSnap::OnDestroy() {
    StopCoroutine(_scrollSequence);
    _scrollSequence = {};
    if (engine::ScrollRect* sr = scrollRect.Get())
        sr->onValueChanged.Remove(this, &SkinScrollSnap::OnScrollValueChanged);
    for (auto& [i, ref] : _activeItems)
        if (SkinPreviewItem* cell = ref.Get()) Bind(cell, false);
}

void SkinScrollSnap::OnScrollValueChanged(engine::Vector2) {
    UpdateVisibleItems();
}

// Without a global index for the selection this falls back to the local index, raised to at least
// 0. An empty grid, whose _currentIndex is -1, therefore reports 0.
int SkinScrollSnap::CurrentGlobalIndex() const {
    if (_globalIndices.empty() || _currentIndex < 0 ||
        _currentIndex >= static_cast<int>(_globalIndices.size()))
        return std::max(_currentIndex, 0);
    return _globalIndices[static_cast<size_t>(_currentIndex)];
}

// The lists are copied, so the caller's vectors may change afterwards. The global indices set the
// reference length: an optional list that is null or of another length is replaced whole by
// defaults, so with 8 indices and 7 costs all 8 costs become 0. Cells already shown are not
// touched here.
void SkinScrollSnap::SetGroup(const std::vector<std::shared_ptr<engine::Sprite>>* sprites,
                              const std::vector<int>* globalIndices, const std::vector<Acq>* acquisitionTypes,
                              const std::vector<int>* costs, std::shared_ptr<engine::Sprite> itemBackground,
                              const std::vector<bool>* isHeadSkins) {
    _sprites = sprites ? *sprites : std::vector<std::shared_ptr<engine::Sprite>>{};
    _globalIndices = globalIndices ? *globalIndices : std::vector<int>{};
    const size_t n = _globalIndices.size();
    _acquisitionTypes = acquisitionTypes && acquisitionTypes->size() == n
                            ? *acquisitionTypes
                            : std::vector<Acq>(n, Acq::CoinPurchase);
    _costs = costs && costs->size() == n ? *costs : std::vector<int>(n, 0);
    _isHeadSkins = isHeadSkins && isHeadSkins->size() == n ? *isHeadSkins : std::vector<bool>(n, false);
    _currentItemBackground = itemBackground ? std::move(itemBackground) : defaultItemBackgroundSprite;
}

// Rows are rounded up, and gaps count only between rows. With the default layout 7 items give (7 +
// 2) / 3 = 3 rows and a height of 3 * 216 + 2 * 12 = 672.
float SkinScrollSnap::ContentHeightFor(int count) const {
    const int cols = std::max(columns, 1);
    const int rows = (count + cols - 1) / cols;
    return paddingTop + paddingTop + cellHeight * static_cast<float>(rows) +
           (rows >= 2 ? spacingY * static_cast<float>(rows - 1) : 0.f);
}

// The x origin is the content's centre line and y runs downwards from its top edge. With the
// default layout the columns sit at -222, 0 and 222, and index 4 (column 1, row 1) lands at (0,
// -336).
engine::Vector2 SkinScrollSnap::CellPosition(int localIndex) const {
    const int cols = std::max(columns, 1);
    const float fc = static_cast<float>(cols);
    const float x = cellWidth / 2.f - (fc * cellWidth + (fc - 1.f) * spacingX) / 2.f +
                    (cellWidth + spacingX) * static_cast<float>(localIndex % cols);
    const float y =
        -paddingTop - (cellHeight + spacingY) * static_cast<float>(localIndex / cols) - cellHeight / 2.f;
    return {x, y};
}

// If several levels reward the same skin, the last one in level order names it. Entry 12 is
// written after the loop and does not depend on a level manager being present.
void SkinScrollSnap::BuildUnlockSourceMap() {
    _skinUnlockSourceMap.clear();
    LevelManager* lm = nullptr;
    if (LevelManager::TryGet(lm) && lm) {
        for (int i = 0; i < lm->TotalLevels(); ++i) {
            const Korvane::Managers::LevelInfo* info = lm->GetLevelInfo(i);
            if (info && info->hasSkinReward && info->rewardSkinIndex >= 1 && info->rewardSkinIndex <= 11)
                _skinUnlockSourceMap[info->rewardSkinIndex] = lm->GetLevelDisplayName(i);
        }
    }
    _skinUnlockSourceMap[12] = "SIGNIN";
}

// Moves the selection without scrolling to it or raising OnSelectedIndexChanged; SnapTo does both.
// Without content or a template nothing changes beyond the setup in FindParts.
void SkinScrollSnap::RebuildItemsAndSnapTo(int index) {
    // The gallery may rebuild before its first activation has run this grid's creation step.
    FindParts();
    engine::RectTransform* c = content.Get();
    if (!c || !itemTemplate) return;
    c->SetAnchorMin({0.f, 1.f});
    c->SetAnchorMax({1.f, 1.f});
    c->SetPivot({0.5f, 1.f});
    BuildUnlockSourceMap();
    RecycleAll();
    // Forgetting the old range is essential: if the new group covered the same rows,
    // UpdateVisibleItems would return early and leave the grid empty after RecycleAll.
    _lastVisibleStartRow = _lastVisibleEndRow = -1;
    c->SetSizeDelta({c->SizeDelta().x, ContentHeightFor(ItemsCount())});
    // The empty case is split off because std::clamp needs an upper bound that is not below the
    // lower one.
    _currentIndex = ItemsCount() == 0 ? -1 : std::clamp(index, 0, ItemsCount() - 1);
    if (engine::UISystem* ui = engine::UISystem::Current()) ui->Rebuild();
    UpdateVisibleItems();
}

engine::RectTransform* SkinScrollSnap::Viewport() const {
    engine::ScrollRect* sr = scrollRect.Get();
    if (!sr) return nullptr;
    if (engine::RectTransform* v = sr->viewport.Get()) return v;
    return dynamic_cast<engine::RectTransform*>(sr->transform());
}

// Brings the active cells in line with the scroll position. It runs on every scroll change and
// every frame of an eased scroll, so it returns early while the row range stays the same.
void SkinScrollSnap::UpdateVisibleItems() {
    engine::RectTransform* c = content.Get();
    if (!scrollRect || !c || _sprites.empty()) return;
    engine::RectTransform* viewport = Viewport();
    if (!viewport) return;
    const int cols = std::max(columns, 1);
    const float step = cellHeight + spacingY;
    const float y = c->AnchoredPosition().y;
    // The buffer rows above the view are subtracted here. With the default layout and y = 1000,
    // floor(1000 / 228) = 4 gives start row 2; near the top the result is held at 0.
    const int startRow = std::max(0, static_cast<int>(std::floor((y - paddingTop) / step)) - bufferRows);
    const int lastRow = (ItemsCount() + cols - 1) / cols - 1;
    // Twice the buffer is added because the start row has already moved up by one buffer. For a
    // view 800 high and start row 2 this is 2 + 4 + 1 + 4 = 11, so with 40 items cells 6 to 35 are
    // active.
    const int endRow =
        std::min(lastRow, startRow + static_cast<int>(std::ceil(viewport->GetRect().height / step)) + 1 +
                              2 * bufferRows);
    if (startRow == _lastVisibleStartRow && endRow == _lastVisibleEndRow) return;
    _lastVisibleStartRow = startRow;
    _lastVisibleEndRow = endRow;
    const int first = startRow * cols;
    const int last = std::min(ItemsCount() - 1, cols * (endRow + 1) - 1);
    // Indices are collected first, because Recycle erases from _activeItems and would invalidate
    // the iterator of a loop over that map.
    std::vector<int> gone;
    for (const auto& [i, ref] : _activeItems)
        if (i < first || i > last) gone.push_back(i);
    for (int i : gone) Recycle(i);
    for (int i = first; i <= last; ++i)
        if (!_activeItems.count(i)) ShowItem(i);
    UpdateSelectedVisual();
}

// Pooled references whose cell no longer exists are dropped on the way. A new cell is instantiated
// only once the pool has run out, and the result is null if that fails or the template carries no
// SkinPreviewItem.
SkinPreviewItem* SkinScrollSnap::TakeFromPool() {
    while (!_pool.empty()) {
        engine::Ref<SkinPreviewItem> ref = _pool.front();
        _pool.pop();
        if (SkinPreviewItem* cell = ref.Get()) return cell;
    }
    engine::GameObject* go = engine::Instantiate(itemTemplate, content.Get());
    if (!go) return nullptr;
    ++cellsMade_;
    return go->GetComponent<SkinPreviewItem>();
}

// Removing both callbacks before adding them keeps a reused cell from reporting one tap twice.
void SkinScrollSnap::Bind(SkinPreviewItem* cell, bool bind) {
    cell->OnItemClicked.Remove(this, &SkinScrollSnap::OnItemClicked);
    cell->OnActionButtonClicked.Remove(this, &SkinScrollSnap::OnActionButtonClicked);
    if (!bind) return;
    cell->OnItemClicked.Add(this, &SkinScrollSnap::OnItemClicked);
    cell->OnActionButtonClicked.Add(this, &SkinScrollSnap::OnActionButtonClicked);
}

void SkinScrollSnap::Recycle(int localIndex) {
    auto it = _activeItems.find(localIndex);
    if (it == _activeItems.end()) return;
    if (SkinPreviewItem* cell = it->second.Get()) {
        Bind(cell, false);
        cell->gameObject()->SetActive(false);
        _pool.push(it->second);
    }
    _activeItems.erase(it);
}

void SkinScrollSnap::RecycleAll() {
    for (auto& [i, ref] : _activeItems)
        if (SkinPreviewItem* cell = ref.Get()) {
            Bind(cell, false);
            cell->gameObject()->SetActive(false);
            _pool.push(ref);
        }
    _activeItems.clear();
}

void SkinScrollSnap::ShowItem(int localIndex) {
    if (localIndex < 0 || localIndex >= ItemsCount()) return;
    SkinPreviewItem* cell = TakeFromPool();
    if (!cell) return;
    cell->transform()->SetParent(content.Get(), false);
    cell->gameObject()->SetActive(true);
    // A pooled cell still has the place of its former index, so its whole rect is set again.
    if (engine::RectTransform* r = cell->Rect()) {
        r->SetAnchorMin({0.5f, 1.f});
        r->SetAnchorMax({0.5f, 1.f});
        r->SetPivot({0.5f, 0.5f});
        r->SetSizeDelta({cellWidth, cellHeight});
        r->SetAnchoredPosition(CellPosition(localIndex));
    }
    ConfigureItem(cell, localIndex);
    _activeItems[localIndex] = cell;
}

std::string SkinScrollSnap::UnlockSourceFor(int globalIndex) const {
    auto it = _skinUnlockSourceMap.find(globalIndex);
    return it == _skinUnlockSourceMap.end() ? std::string() : it->second;
}

// Writes everything a cell shows, since a reused cell still carries another skin's look. The
// caller must pass an index below ItemsCount(), because _sprites is read unchecked, while the
// other lists may be shorter and have fallbacks.
void SkinScrollSnap::ConfigureItem(SkinPreviewItem* cell, int localIndex) {
    const size_t li = static_cast<size_t>(localIndex);
    const int global = li < _globalIndices.size() ? _globalIndices[li] : localIndex;
    const Status status = SkinOwnership::GetSkinStatus(global);
    const bool head = li < _isHeadSkins.size() && _isHeadSkins[li];
    cell->SetSprite(_sprites[li], status, global, head);
    cell->SetBackgroundSprite(_currentItemBackground);
    const std::string source = UnlockSourceFor(global);
    if (status == Status::Locked && !source.empty())
        cell->SetUnlockSourceText(source);
    else
        cell->HideUnlockSourceText();
    cell->ConfigureAcquisitionVisuals(
        status, li < _acquisitionTypes.size() ? _acquisitionTypes[li] : Acq::CoinPurchase,
        li < _costs.size() ? _costs[li] : 0, coinAcquisitionIcon, adAcquisitionIcon, lockedAcquisitionIcon);
    Bind(cell, true);
    cell->UpdateVisualByProximity(localIndex == _currentIndex ? 1.f : 0.f);
}

void SkinScrollSnap::UpdateSelectedVisual() {
    for (auto& [i, ref] : _activeItems)
        if (SkinPreviewItem* cell = ref.Get()) cell->UpdateVisualByProximity(i == _currentIndex ? 1.f : 0.f);
}

// Selects before scrolling, so cells that appear during the motion are already drawn with the
// right highlight. The event is raised even if the index was selected before.
void SkinScrollSnap::SnapTo(int index) {
    if (ItemsCount() == 0) return;
    _currentIndex = std::clamp(index, 0, ItemsCount() - 1);
    UpdateSelectedVisual();
    ScrollToItem(_currentIndex, false);
    OnSelectedIndexChanged.Invoke(CurrentGlobalIndex());
}

// A running scroll is stopped first, so the newest request wins and two routines never pull the
// content to different targets.
void SkinScrollSnap::ScrollToItem(int index, bool forceImmediate) {
    engine::RectTransform* c = content.Get();
    if (!scrollRect || !c || index < 0 || index >= ItemsCount()) return;
    StopCoroutine(_scrollSequence);
    _scrollSequence = {};
    engine::RectTransform* viewport = Viewport();
    if (!viewport) return;
    const float viewHeight = viewport->GetRect().height;
    const float contentHeight = c->GetRect().height;
    // Content that fits the view has nowhere to scroll; returning here also keeps the upper clamp
    // bound below from going negative.
    if (contentHeight <= viewHeight) return;
    const int cols = std::max(columns, 1);
    // Centres the item's row in the view, held within the content's ends. With the default layout,
    // 40 items (height 3180) and a view of 800, index 7 gives 108 + 456 - 400 = 164, index 0 is
    // held at 0 and index 39 at 2380.
    const float target =
        std::clamp(cellHeight / 2.f + paddingTop +
                       (cellHeight + spacingY) * static_cast<float>(index / cols) - viewHeight / 2.f,
                   0.f, contentHeight - viewHeight);
    // An inactive grid jumps straight to the target instead of starting a coroutine.
    if (forceImmediate || !IsActiveAndEnabled()) {
        c->SetAnchoredPosition({c->AnchoredPosition().x, target});
        UpdateVisibleItems();
        return;
    }
    // The scroll rect's own motion is ended so that it does not move the content while the eased
    // scroll does.
    if (engine::ScrollRect* sr = scrollRect.Get()) sr->StopMovement();
    _scrollSequence = StartCoroutine(SmoothScroll(target));
}

engine::Routine SkinScrollSnap::SmoothScroll(float target) {
    engine::Ref<engine::RectTransform> c = content;
    if (!c) co_return;
    const float start = c->AnchoredPosition().y;
    float elapsed = 0.f;
    while (elapsed < kScrollDuration) {
        elapsed += engine::Time::DeltaTime();
        const float s = std::clamp(elapsed / kScrollDuration, 0.f, 1.f);
        // Smoothstep: slow at both ends, half way at s = 0.5 and about 0.156 of the way at s =
        // 0.25.
        const float eased = s * s * (3.f - 2.f * s);
        c->SetAnchoredPosition({c->AnchoredPosition().x, start + eased * (target - start)});
        UpdateVisibleItems();
        co_await engine::NextFrame();
        // The content may have been destroyed during the wait, so it is checked again before the
        // next write.
        if (!c) co_return;
    }
    // Writes the exact target, free of the rounding in the interpolation.
    c->SetAnchoredPosition({c->AnchoredPosition().x, target});
    UpdateVisibleItems();
    // Clearing the handle makes IsScrolling report false once the motion has finished.
    _scrollSequence = {};
}

// Returns the first match, or -1 for a skin outside this group or one whose position has no
// sprite.
int SkinScrollSnap::LocalIndexOf(int globalIndex) const {
    auto it = std::find(_globalIndices.begin(), _globalIndices.end(), globalIndex);
    if (it == _globalIndices.end()) return -1;
    const int local = static_cast<int>(it - _globalIndices.begin());
    return local < ItemsCount() ? local : -1;
}

void SkinScrollSnap::OnItemClicked(int skinIndex) {
    if (skinIndex < 0 || ItemsCount() == 0) return;
    const int local = LocalIndexOf(skinIndex);
    if (local >= 0) SnapTo(local);
}

// The tapped cell is selected first, even if its skin is locked; the action request goes out only
// for a skin that is not locked and when someone listens.
void SkinScrollSnap::OnActionButtonClicked(int skinIndex) {
    if (skinIndex < 0 || ItemsCount() == 0) return;
    const int local = LocalIndexOf(skinIndex);
    if (local < 0) return;
    SnapTo(local);
    const Status status = SkinOwnership::GetSkinStatus(skinIndex);
    if (status == Status::Locked || OnItemActionRequested.Empty()) return;
    // LocalIndexOf keeps this below the length of _globalIndices, and SetGroup gives the three
    // lists read here that same length, so no range check is needed.
    const size_t li = static_cast<size_t>(local);
    OnItemActionRequested.Invoke(ItemActionContext{skinIndex, local, status, _acquisitionTypes[li],
                                                   _costs[li], static_cast<bool>(_isHeadSkins[li])});
}

// Updates status, unlock label and acquisition visuals of the active cells in place, leaving
// sprites, selection and scroll position alone. Cells outside the active range need no refresh, as
// ConfigureItem reads the status anew when they are shown.
void SkinScrollSnap::RefreshItemStates() {
    for (auto& [i, ref] : _activeItems) {
        SkinPreviewItem* cell = ref.Get();
        if (!cell) continue;
        const size_t li = static_cast<size_t>(i);
        const int global = cell->SkinIndex();
        const Status status = SkinOwnership::GetSkinStatus(global);
        // The unlock source is written again, so no label of an earlier look survives a refresh.
        const std::string source = UnlockSourceFor(global);
        if (status == Status::Locked && !source.empty())
            cell->SetUnlockSourceText(source);
        else
            cell->HideUnlockSourceText();
        cell->SetSkinStatus(status);
        cell->ConfigureAcquisitionVisuals(
            status, li < _acquisitionTypes.size() ? _acquisitionTypes[li] : Acq::CoinPurchase,
            li < _costs.size() ? _costs[li] : 0, coinAcquisitionIcon, adAcquisitionIcon,
            lockedAcquisitionIcon);
    }
}

void SkinScrollSnap::RefreshEquippedStates() {
    for (auto& [i, ref] : _activeItems)
        if (SkinPreviewItem* cell = ref.Get()) cell->UpdateEquippedState();
}

// Only references and layout settings are registered; the group's data arrives through SetGroup.
REGISTER_COMPONENT(SkinScrollSnap) {
    using S = SkinScrollSnap;
    t.Field("scrollRect", &S::scrollRect);
    t.Field("content", &S::content);
    t.Field("itemTemplate", &S::itemTemplate);
    t.Field("coinAcquisitionIcon", &S::coinAcquisitionIcon);
    t.Field("adAcquisitionIcon", &S::adAcquisitionIcon);
    t.Field("lockedAcquisitionIcon", &S::lockedAcquisitionIcon);
    t.Field("defaultItemBackgroundSprite", &S::defaultItemBackgroundSprite);
    t.Field("columns", &S::columns);
    t.Field("cellWidth", &S::cellWidth);
    t.Field("cellHeight", &S::cellHeight);
    t.Field("spacingX", &S::spacingX);
    t.Field("spacingY", &S::spacingY);
    t.Field("paddingTop", &S::paddingTop);
    t.Field("bufferRows", &S::bufferRows);
}
