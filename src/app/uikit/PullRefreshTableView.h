#pragma once
// Pull-to-load strips for lists. The footer sits below the last row: pulling the list up by
// more than 65 points and letting go asks the delegate to load the next page, with a final
// all-loaded state after which it triggers nothing. The header is the same strip above the
// first row (pull down); it has no all-loaded state. The owner forwards its scroll view's
// did-scroll and did-end-dragging events, and reports a finished page.
//
// StateView is a smaller 40-point state strip whose owner switches its state itself.
//
// Both strips keep the text of their last-update label under "PullRefreshTableView_LastRefresh".
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <initializer_list>
#include <memory>
#include <optional>

class QLabel;
namespace platform {
class ActivityIndicator;
class Animation;
class ImageView;
class ScrollView;
}  // namespace platform

inline constexpr const char* kPullRefreshLastRefreshKey = "PullRefreshTableView_LastRefresh";

class PullRefreshTableDelegate {
public:
    virtual ~PullRefreshTableDelegate() = default;
    // 0 when the header triggered, 1 when the footer did.
    virtual void pullRefreshTableDidTriggerRefresh(int which) = 0;
    virtual bool pullRefreshTableDataSourceIsLoading(QWidget* view) = 0;
    // Nothing means not answered (not everything loaded / no date).
    virtual std::optional<bool> pullRefreshTableDataSourceIsLoadDone(QWidget* view) { return std::nullopt; }
    virtual std::optional<QDateTime> pullRefreshTableDataSourceLastUpdated(QWidget* view) {
        return std::nullopt;
    }
};

// The strip shared by the footer and the header.
class PullRefreshStripView : public QWidget {
    Q_OBJECT
public:
    enum State { kRelease = 0, kNormal = 1, kLoading = 2, kAllLoaded = 3 };
    static constexpr double kTriggerDistance = 65;
    static constexpr int kArrowTurnMs = 180;
    static constexpr int kInsetMs = 200;
    static constexpr int kFinishInsetMs = 300;

    ~PullRefreshStripView() override;

    int state() const { return state_; }
    void setState(int state);
    // Texts of the idle, pulled-far-enough and loading states in place of the strip's own
    // (a list that names what its pulls do).
    void setStateTitles(const QString& normal, const QString& release, const QString& loading);
    void refreshLastUpdatedDate();
    PullRefreshTableDelegate* delegate() const { return delegate_; }
    void setDelegate(PullRefreshTableDelegate* d) { delegate_ = d; }

    QLabel* lastUpdatedLabel() const { return lastUpdatedLabel_; }
    QLabel* statusLabel() const { return statusLabel_; }
    platform::ActivityIndicator* activityView() const { return activityView_; }
    // The arrow's turn in degrees (0 the image as drawn, 180 half a turn) and visibility.
    double arrowAngle() const { return arrowAngle_; }
    bool isArrowHidden() const { return arrowHidden_; }

    void pullRefreshScrollViewDidScroll(platform::ScrollView* sv);
    void pullRefreshScrollViewDidEndDragging(platform::ScrollView* sv);
    void pullRefreshScrollViewDataSourceDidFinishedLoading(platform::ScrollView* sv);

    // For a list that owns its strips: a drag of it ended, and each strip given (null ones
    // skipped) sees where the drag left it; a strip's loading is over (null: nothing).
    static void listDragEnded(platform::ScrollView* list, std::initializer_list<PullRefreshStripView*> strips);
    static void listLoadingEnded(PullRefreshStripView* strip, platform::ScrollView* list);

protected:
    PullRefreshStripView(const QRectF& frame, const QString& arrowImageName, const QColor& textColor,
                         bool header, QWidget* parent);
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool isLoading();
    void turnArrow(double to, bool animated);
    void animateInset(platform::ScrollView* sv, const QMarginsF& to, int ms);
    void place();

    bool header_;
    int state_ = kNormal;
    QString normalTitle_, releaseTitle_, loadingTitle_;
    QLabel* lastUpdatedLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    platform::ActivityIndicator* activityView_ = nullptr;
    QPixmap arrow_;
    double arrowAngle_ = 0;
    bool arrowHidden_ = false;
    PullRefreshTableDelegate* delegate_ = nullptr;
    std::shared_ptr<platform::Animation> arrowAnimation_, insetAnimation_;
};

class PullRefreshTableFooterView : public PullRefreshStripView {
    Q_OBJECT
public:
    // The arrow "blueArrow.png" and the text colour RGB 87, 108, 137.
    explicit PullRefreshTableFooterView(const QRectF& frame, QWidget* parent = nullptr);
    PullRefreshTableFooterView(const QRectF& frame, const QString& arrowImageName,
                               const QColor& textColor, QWidget* parent = nullptr);
    // A footer as tall as the list, just below its last row, telling `delegate`; the list owns it.
    static PullRefreshTableFooterView* belowRowsOf(platform::ScrollView* list, PullRefreshTableDelegate* delegate);
};

class PullRefreshTableHeaderView : public PullRefreshStripView {
    Q_OBJECT
public:
    explicit PullRefreshTableHeaderView(const QRectF& frame, QWidget* parent = nullptr);
    PullRefreshTableHeaderView(const QRectF& frame, const QString& arrowImageName,
                               const QColor& textColor, QWidget* parent = nullptr);
    // A header as tall as the list, just above its first row, telling `delegate`; the list owns it.
    static PullRefreshTableHeaderView* aboveRowsOf(platform::ScrollView* list, PullRefreshTableDelegate* delegate);
};

class StateView : public QWidget {
    Q_OBJECT
public:
    enum State { kPull = 0, kRelease = 1, kLoading = 2, kAllLoaded = 3 };
    static constexpr double kHeight = 40;

    // The frame's position and width, 40 points high.
    explicit StateView(const QRectF& frame, QWidget* parent = nullptr);

    void changeState(int state);
    void updateTimeLabel();

    platform::ActivityIndicator* indicatorView() const { return indicator_; }
    platform::ImageView* arrowView() const { return arrow_; }
    QLabel* stateLabel() const { return stateLabel_; }
    QLabel* timeLabel() const { return timeLabel_; }
    int currentState() const { return currentState_; }
    void setCurrentState(int s) { currentState_ = s; }
    // The arrow's turn in degrees.
    double arrowAngle() const { return arrowAngle_; }

private:
    platform::ActivityIndicator* indicator_ = nullptr;
    platform::ImageView* arrow_ = nullptr;
    QLabel* stateLabel_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    int currentState_ = kPull;
    double arrowAngle_ = 0;
    QPixmap arrowImage_;
};
