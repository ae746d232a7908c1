#pragma once
// A row of one organisation as the server describes it ("org_name",
// "org_avatar_breviary_img_url"): the organisation picture, then the name.
#include <QtCore/QVariantMap>

#include "uikit/UITableViewCellEx.h"

class QLabel;

class OrganizationFromDicCell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 60;
    static inline const QString kDefaultPicture = QStringLiteral("trv_pic.png");

    explicit OrganizationFromDicCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    QLabel* avatorImageView() const { return avatorImageView_; }
    QLabel* lbName() const { return lbName_; }
    // Shows the name; the picture at the address replaces the default one when it loads (a
    // picture that does not load leaves the view as it is).
    void setInfo(const QVariantMap& info);

private:
    QLabel* avatorImageView_ = nullptr;
    QLabel* lbName_ = nullptr;
};
