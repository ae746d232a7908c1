#pragma once
// A dynamic table that hands its scroll and end-of-drag events on, for the pull strips of the
// announcement screens.
#include <functional>

#include "uikit/UIDynamicTableView.h"

class AnnouncementPullTable : public UIDynamicTableView {
    Q_OBJECT
public:
    using UIDynamicTableView::UIDynamicTableView;
    std::function<void(platform::ScrollView*)> scrolled;
    std::function<void(platform::ScrollView*)> endedDragging;

    void scrollViewDidScroll(platform::ScrollView* sv) override {
        UIDynamicTableView::scrollViewDidScroll(sv);
        if (scrolled) scrolled(sv);
    }
    void scrollViewDidEndDragging(platform::ScrollView* sv, bool willDecelerate) override {
        UIDynamicTableView::scrollViewDidEndDragging(sv, willDecelerate);
        if (endedDragging) endedDragging(sv);
    }
};
