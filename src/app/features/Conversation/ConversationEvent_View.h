#pragma once
// The promoted-activity banner above the conversation list: one picture per activity, turning
// by itself (5 s on an activity, 4 s on the last page) and wrapping around, with a last
// "more" page that opens the full activity list. A tap on an activity opens its page. While no
// activity is known a placeholder covers the banner and takes its taps.
#include <QtCore/QList>
#include <QtCore/QPointer>

#include <memory>

#include "uikit/PNAvatarView.h"
#include "uikit/PNPageView.h"

class CD_PellionActivity;
class QLabel;
namespace platform {
class Timer;
class PageControl;
}

// One page: an activity's picture, or the "more" page. A page made under the banner's cover
// (`covered`) is not seen: it draws neither its placeholder nor the "more" picture (the banner
// makes its pages again when the cover goes).
class ConversationEvent_Cell : public PNAvatarView {
    Q_OBJECT
public:
    explicit ConversationEvent_Cell(const QRectF& frame, QWidget* parent = nullptr, bool covered = false);

    std::shared_ptr<CD_PellionActivity> activity() const { return activity_; }
    void setActivity(const std::shared_ptr<CD_PellionActivity>& activity);
    bool more() const { return more_; }
    void setMore(bool more);

    // What a tap does: the activity list for the "more" page, else the activity's page.
    void handleClickEvent();
    // The address an activity page opens: its visit address, with the account name as "pid"
    // when the activity asks for it; empty when the address may not be opened in the app.
    static QString visitAddress(const CD_PellionActivity& activity, const QString& accountName);

private:
    std::shared_ptr<CD_PellionActivity> activity_;
    bool more_ = false;
    bool covered_ = false;
    // A long press holds the page without opening it.
    bool longPressed_ = false;
};

class ConversationEvent_View : public PNPageView, public PNPageViewDelegate {
    Q_OBJECT
public:
    static constexpr int kActivityLimit = 4;
    static constexpr qint64 kMorePageMs = 4000;
    static constexpr qint64 kActivityPageMs = 5000;

    explicit ConversationEvent_View(const QRectF& frame, QWidget* parent = nullptr);
    ~ConversationEvent_View() override;

    void reaskActivityList();
    void resumeLoopScroll();
    void suspendLoopScroll();
    // One answer of the activity look-up.
    void handleReloadWithData(bool status, const QList<std::shared_ptr<CD_PellionActivity>>& activities);

    const QList<std::shared_ptr<CD_PellionActivity>>& tableItems() const { return tableItems_; }
    platform::PageControl* pageControl() const;
    QWidget* loadingView() const { return loadingView_; }
    bool timerRunning() const;
    // The page shown now, as the banner counts it.
    qint64 shownIndex() const { return shownIndex_; }

    std::optional<qint64> pageViewForPageNumbers(PNPageView* pv) override;
    QWidget* pageViewViewAtindex(PNPageView* pv, qint64 index) override;
    void pageViewDidScrollWithIndex(PNPageView* pv, qint64 index) override;

private:
    void beginTimer();
    void timerExecuteNext();
    void showLoadingView();
    void placePageControl();
    qint64 pageNumbers() const { return tableItems_.size() + 1; }

    QList<std::shared_ptr<CD_PellionActivity>> tableItems_;
    QPointer<platform::PageControl> pageControl_;
    QPointer<QWidget> loadingView_;
    std::shared_ptr<platform::Timer> timer_;
    qint64 shownIndex_ = 0;
};
