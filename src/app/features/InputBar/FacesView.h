#pragma once
// The face keyboard: pages of 3 rows of 7 face keys in a horizontally paged area, with a page
// indicator below. A key shows its face picture and carries its face word; a tap hands the
// key to the delegate.
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "ui/ScrollView.h"

namespace platform {
class Button;
class PageControl;
}  // namespace platform

class ChooseFaceDelegate {
public:
    virtual ~ChooseFaceDelegate() = default;
    virtual void hadChooseTheFaceButton(platform::Button* button) = 0;
};

class FacesView : public QWidget, public platform::ScrollViewDelegate {
    Q_OBJECT
public:
    static constexpr int kRows = 3;
    static constexpr int kColumns = 7;
    static constexpr int kKeysPerPage = kRows * kColumns;

    explicit FacesView(const QRectF& frame, QWidget* parent = nullptr);
    ~FacesView() override;

    // The face word a key stands for.
    static QString faceWordOfButton(const platform::Button* button);

    ChooseFaceDelegate* faceDelegate() const { return faceDelegate_; }
    void setFaceDelegate(ChooseFaceDelegate* d) { faceDelegate_ = d; }
    platform::PageControl* facesPageControl() const { return pageControl_; }
    platform::ScrollView* facesScorll() const { return scroll_; }
    QList<platform::Button*> faceButtons() const { return buttons_; }
    int pageCount() const { return pages_; }

    void chooseFace(platform::Button* button);
    void scrollViewDidScroll(platform::ScrollView* sv) override;

private:
    platform::PageControl* pageControl_ = nullptr;
    platform::ScrollView* scroll_ = nullptr;
    ChooseFaceDelegate* faceDelegate_ = nullptr;
    QList<platform::Button*> buttons_;
    int pages_ = 0;
};
