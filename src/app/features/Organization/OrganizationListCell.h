#pragma once
// One organisation in the hierarchy lists: its avatar, its name and, on request, one line of
// detail: its totals ("所有组织成员…,所有下级组织…") or its administrative area. The counts win
// when both are asked for.
#include <memory>

#include "uikit/UITableViewCellEx.h"

class CD_Organization;
class PNAvatarView;
class QLabel;

class OrganizationListCell : public UITableViewCellEx {
    Q_OBJECT
public:
    explicit OrganizationListCell(Style style = Style::Default, const QString& reuseIdentifier = {},
                                  QWidget* parent = nullptr);
    ~OrganizationListCell() override;

    std::shared_ptr<CD_Organization> model() const { return model_; }
    void setModel(const std::shared_ptr<CD_Organization>& org);
    bool showLowerCount() const { return showLowerCount_; }
    void setShowLowerCount(bool on);
    bool showXingzhen() const { return showXingzhen_; }
    void setShowXingzhen(bool on);
    QLabel* lblName() const { return lblName_; }
    QLabel* detailLbl() const { return detailLbl_; }
    PNAvatarView* avatarView() const { return avatarView_; }
    // The detail line's text by the flags; empty for none.
    QString detailText() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void initControl();
    void ensureDetailLabel();
    void layoutControls();

    bool showLowerCount_ = false;
    bool showXingzhen_ = false;
    QLabel* lblName_ = nullptr;
    std::shared_ptr<CD_Organization> model_;
    PNAvatarView* avatarView_ = nullptr;
    QLabel* detailLbl_ = nullptr;
};
