#pragma once
// The bar above an announcement's comments: "评论" with the count, and four tabs (by time, by
// praise, by replies, hot), each holding its own list of the announcement's comments. It
// fetches the selected list, loads more of it and calls the host back to redraw; the host
// builds the rows. The tabs of replies and hot comments hold pairs of a comment and its first
// reply (PNPair of comment pointers; the reply empty when there is none stored).
#include <QtWidgets/QWidget>
#include <array>
#include <functional>
#include <memory>

#include "features/Announcement/Logic/AnnCommentList.h"

class CD_Org_Ann_Comment;
class QLabel;
class RtData;
namespace platform {
class Button;
}

class AnnmentDetail_CommentHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHeight = 30;
    static constexpr int kPageSize = 10;
    static inline const QString kNoMoreText = QStringLiteral("没有更多数据");

    explicit AnnmentDetail_CommentHeader(double width, QWidget* parent = nullptr);
    ~AnnmentDetail_CommentHeader() override;

    QString ann_id;
    std::function<void(AnnmentDetail_CommentHeader*)> needReloadView;

    qint64 commentCount() const { return commentCount_; }
    void setCommentCount(qint64 count);
    quint64 commentType() const { return commentType_; }
    void setCommentType(quint64 type) { commentType_ = type; }
    QLabel* titleLbl() const { return titleLbl_; }
    const std::array<platform::Button*, 4>& buttons() const { return buttons_; }

    AnnCommentList* annCommentList();
    AnnCommentList* annCommentListByCommentType(quint64 type);
    // Whether the selected list's last fetch failed (the host shows the failure, not "no
    // comments"); cleared by its next good fetch.
    bool lastFetchFailed() const;

    using Done = std::function<void(AnnmentDetail_CommentHeader*)>;
    void refreshCommentListWithBlock(Done done);
    void loadMoreCommentListWithBlock(Done done);
    void resetAllRefreshStatus();
    void resetRefreshCommentStatus() { resetAllRefreshStatus(); }
    void resetRefreshStatusWithout(quint64 type);
    // A tap on the tab of this code.
    void handleButtonClick(quint64 type);

    // The code the list fetch is given for a tab code.
    static int fetchCodeOfTab(quint64 type);

private:
    void setButtonTitleColor();
    // The entries of a list from fetched comments: the comments, or pairs with their replies.
    static QVariantList entriesOf(const AnnCommentList& list, const QVariant& comments);
    void fetch(quint64 type, double timestamp, qint64 count, std::function<void(const RtData&)> done);

    qint64 commentCount_ = 0;
    quint64 commentType_ = AnnCommentList::kByTime;
    QLabel* titleLbl_ = nullptr;
    std::array<platform::Button*, 4> buttons_{};
    std::array<AnnCommentList, 4> lists_;
    std::array<bool, 4> failed_{};
};
