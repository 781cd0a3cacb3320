/*
 * Declares the grid's layout settings, its two outgoing events and the state that ties cells to
 * data. Two kinds of index run through it: a local index is a position in the current group and
 * decides a cell's place, while a global index identifies the skin for ownership lookups and the
 * selection event. The group's lists run in parallel and are read by local index, which is also
 * the key of _activeItems. Callers set a group, rebuild, and can then snap or refresh.
 */
#pragma once

// The skin gallery's vertically scrolling grid: virtualised (only rows near the viewport hold
// cells, taken from a pool), one selected cell scrolled to the middle with a short eased
// motion, and two requests for the gallery: a skin was selected, or a cell's action was tapped.
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/resources/Template.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/Skins/SkinCatalog.h"
#include "game/Skins/SkinOwnership.h"
#include "game/Skins/SkinPreviewItem.h"

class SkinScrollSnap : public engine::Component {
public:
    // Describes the tapped cell at the moment of the request. The status is read after the cell
    // was selected, and a request sent by the grid never carries Locked, although that is the
    // default here.
    struct ItemActionContext {
        int GlobalIndex = -1;
        int LocalIndex = -1;
        SkinOwnership::SkinStatus Status = SkinOwnership::SkinStatus::Locked;
        SkinCatalog::SkinAcquisitionType AcquisitionType = SkinCatalog::SkinAcquisitionType::CoinPurchase;
        int Cost = 0;
        bool IsHeadSkin = false;
    };

    engine::Ref<engine::ScrollRect> scrollRect;
    engine::Ref<engine::RectTransform> content;
    std::shared_ptr<engine::Template> itemTemplate;
    std::shared_ptr<engine::Sprite> coinAcquisitionIcon;
    std::shared_ptr<engine::Sprite> adAcquisitionIcon;
    std::shared_ptr<engine::Sprite> lockedAcquisitionIcon;
    std::shared_ptr<engine::Sprite> defaultItemBackgroundSprite;
    // The layout code treats values below 1 as 1, which avoids a division by zero.
    int columns = 3;
    float cellWidth = 210.f;
    float cellHeight = 216.f;
    float spacingX = 12.f;
    float spacingY = 12.f;
    // Counted twice in the content height, above the first row and below the last.
    float paddingTop = 0.f;
    // Rows kept filled beyond each edge of the view, so that cells exist before they scroll in.
    int bufferRows = 2;

    // Carries the global index, not the local one.
    engine::Event<int> OnSelectedIndexChanged;
    engine::Event<ItemActionContext> OnItemActionRequested;

    int CurrentIndex() const { return _currentIndex; }
    int CurrentGlobalIndex() const;
    int ItemsCount() const { return static_cast<int>(_sprites.size()); }

    void SetGroup(const std::vector<std::shared_ptr<engine::Sprite>>* sprites,
                  const std::vector<int>* globalIndices,
                  const std::vector<SkinCatalog::SkinAcquisitionType>* acquisitionTypes,
                  const std::vector<int>* costs, std::shared_ptr<engine::Sprite> itemBackground,
                  const std::vector<bool>* isHeadSkins);
    void RebuildItemsAndSnapTo(int index);
    void SnapTo(int index);
    void RefreshItemStates();
    void RefreshEquippedStates();
    void ScrollToItem(int index, bool forceImmediate);
    void UpdateVisibleItems();

    // For tests and tools.
    const std::map<int, engine::Ref<SkinPreviewItem>>& ActiveItems() const { return _activeItems; }
    size_t PoolSize() const { return _pool.size(); }
    // Counts instantiated cells only; taking one from the pool does not raise it.
    int CellsMade() const { return cellsMade_; }
    bool IsScrolling() const { return static_cast<bool>(_scrollSequence); }
    const std::map<int, std::string>& UnlockSourceMap() const { return _skinUnlockSourceMap; }
    // Top-centre anchored position of the cell at a local index.
    engine::Vector2 CellPosition(int localIndex) const;
    float ContentHeightFor(int count) const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void FindParts();
    SkinPreviewItem* TakeFromPool();
    void Recycle(int localIndex);
    void RecycleAll();
    void ShowItem(int localIndex);
    void ConfigureItem(SkinPreviewItem* cell, int localIndex);
    void BuildUnlockSourceMap();
    void UpdateSelectedVisual();
    void Bind(SkinPreviewItem* cell, bool bind);
    int LocalIndexOf(int globalIndex) const;
    engine::RectTransform* Viewport() const;
    std::string UnlockSourceFor(int globalIndex) const;
    engine::Routine SmoothScroll(float target);
    void OnScrollValueChanged(engine::Vector2);
    void OnItemClicked(int skinIndex);
    void OnActionButtonClicked(int skinIndex);

    std::vector<std::shared_ptr<engine::Sprite>> _sprites;
    std::vector<int> _globalIndices;
    std::vector<SkinCatalog::SkinAcquisitionType> _acquisitionTypes;
    std::vector<int> _costs;
    std::vector<bool> _isHeadSkins;
    // Inactive cells with their callbacks removed. An entry may outlive its cell, which
    // TakeFromPool checks.
    std::queue<engine::Ref<SkinPreviewItem>> _pool;
    std::map<int, engine::Ref<SkinPreviewItem>> _activeItems;
    std::map<int, std::string> _skinUnlockSourceMap;
    // Local index of the selection; -1 before the first rebuild and after a rebuild with no items.
    int _currentIndex = -1;
    engine::Coroutine _scrollSequence;
    std::shared_ptr<engine::Sprite> _currentItemBackground;
    // Row range of the last update, compared to skip needless work; a rebuild sets both ends to -1
    // to force the next one.
    int _lastVisibleStartRow = -1;
    int _lastVisibleEndRow = -1;
    int cellsMade_ = 0;
};
