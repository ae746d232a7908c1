#pragma once
// The bottom sheet the composers show their pickers in: it covers the host (the key window),
// slides a panel with the picker up from the bottom under a bar with "完成" and, when a clear
// callback is set, "默认". A tap above the panel closes it and calls nothing.
//
//   auto* board = AnnmentVoteBottomBoardView::initWithView(picker, window);
//   board->setClearCallback(nullptr);  // no "默认"
//   board->setDoneCallback([](AnnmentVoteBottomBoardView*) { ... });
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>

namespace platform {
class Animation;
class Button;
}  // namespace platform

class AnnmentVoteBottomBoardView : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(AnnmentVoteBottomBoardView*)>;
    static constexpr int kSlideMs = 400;
    static constexpr double kBarHeight = 48;
    static constexpr const char* kDoneTitle = "完成";
    static constexpr const char* kClearTitle = "默认";

    // Builds the board over the host, adds it there and slides the panel in.
    static AnnmentVoteBottomBoardView* initWithView(QWidget* hosted, QWidget* host);

    Callback clearCallback() const { return clearCallback_; }
    // Shows "默认" exactly when a callback is set.
    void setClearCallback(Callback callback);
    Callback doneCallback() const { return doneCallback_; }
    void setDoneCallback(Callback callback) { doneCallback_ = std::move(callback); }

    QWidget* bottomView() const { return bottomView_; }
    platform::Button* clearBtn() const { return clearBtn_; }
    platform::Button* doneBtn() const { return doneBtn_; }

    void doneAction();
    void clearAction();
    void _show();
    void _hide();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    AnnmentVoteBottomBoardView(QWidget* hosted, QWidget* host);

    Callback clearCallback_;
    Callback doneCallback_;
    QWidget* bottomView_ = nullptr;
    platform::Button* clearBtn_ = nullptr;
    platform::Button* doneBtn_ = nullptr;
    std::shared_ptr<platform::Animation> slide_;
    bool hiding_ = false;
};
