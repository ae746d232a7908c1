#pragma once
// The pull-to-load strip above an announcement list: pulling the list down past the trigger
// and letting go asks for an older page; the strip shows that loading runs until the owner
// ends it, and once the oldest page has been seen it stays in its all-loaded state, in which
// pulling loads nothing. The owner forwards its table's scroll and end-of-drag events.
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

class StateView;
namespace platform {
class ScrollView;
}

class AnnouncementPullHeader : public QObject {
    Q_OBJECT
public:
    static constexpr double kTrigger = 65;
    static constexpr double kLoadingInset = 40;

    AnnouncementPullHeader(platform::ScrollView* table, std::function<void()> triggered);

    StateView* stateView() const;
    bool isRefreshing() const;
    bool isNoMoreData() const;

    void didScroll();
    void didEndDragging();
    // A pull as the member lets go of it: nothing while loading or once all is loaded.
    void beginRefreshing();
    void endRefreshing();
    // For good: the oldest page has been seen.
    void setNoMoreData();

private:
    void place();

    QPointer<platform::ScrollView> table_;
    QPointer<StateView> header_;
    std::function<void()> triggered_;
};
