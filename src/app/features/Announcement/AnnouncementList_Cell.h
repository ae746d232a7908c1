#pragma once
// One announcement as a card in the organisation's announcement lists and, compact, in the
// bar over an organisation chat: a header with the publisher, the organisation and marks, a
// content area made by the announcement's kind, and a strip with counters, the time and the
// "标为已读" and "图文" buttons. Given a record the cell lays itself out; its height is then
// the row's height. A failed announcement offers to be sent again.
#include <QtCore/QPointer>

#include <functional>
#include <memory>

#include "uikit/UITableViewCellEx.h"

class AnnListCellView;
class AnnouncementModel;
class PNAvatarViewEx;
class QLabel;
namespace platform {
class Button;
}

class AnnouncementList_Cell : public UITableViewCellEx {
    Q_OBJECT
public:
    // `width` 0 takes the application frame's width.
    explicit AnnouncementList_Cell(const QString& reuseIdentifier = QStringLiteral("cell"), double width = 0,
                                   QWidget* parent = nullptr);
    ~AnnouncementList_Cell() override;

    std::shared_ptr<AnnouncementModel> annModel() const { return annModel_; }
    // Shows the record; the same record object again changes nothing.
    void setAnnModel(const std::shared_ptr<AnnouncementModel>& record);

    bool omitMode() const { return omitMode_; }
    void setOmitMode(bool on) { omitMode_ = on; }
    bool hiddenCommentCount() const { return hiddenCommentCount_; }
    void setHiddenCommentCount(bool on) { hiddenCommentCount_ = on; }
    bool forceVaildTouch() const { return forceVaildTouch_; }
    void setForceVaildTouch(bool on) { forceVaildTouch_ = on; }

    std::function<void(AnnouncementList_Cell*)> touchUpCallback;
    std::function<void(AnnouncementList_Cell*)> readCallbak;
    std::function<void(AnnouncementList_Cell*)> needReloadEvent;
    // A long press (or a right click) on the card.
    std::function<void(AnnouncementList_Cell*)> longPressEvent;

    AnnListCellView* view() const { return view_; }
    PNAvatarViewEx* avatarView() const { return avatarView_; }
    QLabel* nameLbl() const { return nameLbl_; }
    QLabel* onameLbl() const { return onameLbl_; }
    QWidget* nameIconView() const { return nameIconView_; }
    QLabel* arrowView() const { return arrowView_; }
    QWidget* lineView() const { return lineView_; }
    platform::Button* failedBtn() const;
    QLabel* readView() const;
    QLabel* timeLbl() const { return timeLbl_; }
    QWidget* bottomIconView() const { return bottomIconView_; }
    platform::Button* readBtn() const { return readBtn_; }
    // Made when the first record with live notes is shown.
    platform::Button* tuwenBtn() const { return tuwenBtn_; }
    QWidget* cview() const { return cview_; }
    // The card's width.
    double cardWidth() const;

    // The taps the card's parts answer (public so that owners and tests can drive them).
    void handleCardTap();
    void _handleFailedEvent();
    void _handleMarkReadEvent();
    void _handleTuwenEvent();
    void _handleVideoViewClick();

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void _reloadAnnouncementCell();
    void _buildHeaderView();
    void _loadBottomView(double& cardHeight);
    double loadContent();
    double loadSummary(const QString& glyph, const QString& name, const QString& title, const QString& detail,
                       const QString& imageUrl);
    void addBottomIcon(const QString& code, qint64 count);
    double pictureLimit(double normal, double compactBase) const;
    void reportLoaded();

    std::shared_ptr<AnnouncementModel> annModel_;
    bool omitMode_ = false;
    bool hiddenCommentCount_ = false;
    bool forceVaildTouch_ = false;
    double width_ = 0;

    AnnListCellView* view_ = nullptr;
    PNAvatarViewEx* avatarView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QLabel* onameLbl_ = nullptr;
    QWidget* nameIconView_ = nullptr;
    QLabel* arrowView_ = nullptr;
    QWidget* lineView_ = nullptr;
    QPointer<platform::Button> failedBtn_;
    QPointer<QLabel> readView_;
    QLabel* timeLbl_ = nullptr;
    QWidget* bottomIconView_ = nullptr;
    platform::Button* readBtn_ = nullptr;
    platform::Button* tuwenBtn_ = nullptr;
    QWidget* cview_ = nullptr;
};
