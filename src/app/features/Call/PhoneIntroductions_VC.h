#pragma once
// "拨打电话说明": what the in-app call, the ordinary phone call and the conference call-back
// are and cost, in three titled sections on a white scroll view.
#include "basescreens/BaseViewController.h"

class QLabel;

class PhoneIntroductions_VC : public BaseViewController {
    Q_OBJECT
public:
    explicit PhoneIntroductions_VC(QObject* parent = nullptr);
    // The section titles and texts in the order shown.
    QStringList shownTexts() const;
    // A white bar of the view's width, 40 high, with the title on its bottom edge.
    QWidget* _buildTitleViewWithTitle(const QString& title);

protected:
    void viewDidLoad() override;

private:
    QStringList shown_;
};
