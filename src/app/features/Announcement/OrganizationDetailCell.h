#pragma once
// An organisation and a person line (publisher or relayer) with the time, on a white row.
#include <QtWidgets/QWidget>

class PNAvatarView;
class QLabel;

class OrganizationDetailCell : public QWidget {
    Q_OBJECT
public:
    explicit OrganizationDetailCell(const QRectF& frame, QWidget* parent = nullptr);

    // `time` in milliseconds since 1970; below 1 shows no time.
    void setInfo(const QString& orgName, const QString& userText, double time, const QString& orgUrl);

    PNAvatarView* avatarView() const { return avatarView_; }
    QLabel* lbName() const { return lbName_; }
    QLabel* lbDate() const { return lbDate_; }
    QLabel* lbUserName() const { return lbUserName_; }

private:
    PNAvatarView* avatarView_ = nullptr;
    QLabel* lbName_ = nullptr;
    QLabel* lbDate_ = nullptr;
    QLabel* lbUserName_ = nullptr;
};
