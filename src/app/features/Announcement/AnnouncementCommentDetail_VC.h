#pragma once
// One comment whole: the cell at full length as the table's header, with all its actions.
#include <memory>

#include "basescreens/BaseTable_ViewController.h"
#include "stores/AnnouncementModel.h"

class AnnouncementComment_Cell;
class CD_Org_Ann_Comment;

class AnnouncementCommentDetail_VC : public BaseTable_ViewController {
    Q_OBJECT
public:
    explicit AnnouncementCommentDetail_VC(QObject* parent = nullptr);

    AnnouncementModel annModel;
    std::shared_ptr<CD_Org_Ann_Comment> annComment;

    AnnouncementComment_Cell* commentCell() const { return cell_; }
    int numberOfRows(platform::TableView*, int) override { return 0; }

protected:
    void viewDidLoad() override;

private:
    AnnouncementComment_Cell* cell_ = nullptr;
};
