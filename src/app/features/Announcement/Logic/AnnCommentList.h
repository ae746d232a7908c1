#pragma once
// The entries of one comment tab of an announcement's detail screen: its stored comments, or
// for the tabs that show a reply under each comment, pairs of a comment and that reply.
#include <QtCore/QVariantList>
#include <QtCore/QtGlobal>

class AnnCommentList {
public:
    // The tabs' type codes.
    enum : quint64 { kByTime = 10, kByPraise = 11, kByReplies = 12, kHot = 13 };

    explicit AnnCommentList(quint64 type = kByTime) : commentType_(type) {}

    QVariantList& commentList() { return commentList_; }
    const QVariantList& commentList() const { return commentList_; }
    void setCommentList(const QVariantList& list) { commentList_ = list; }
    quint64 commentType() const { return commentType_; }
    void setCommentType(quint64 type) { commentType_ = type; }
    bool needLoadData() const { return needLoadData_; }
    void setNeedLoadData(bool need) { needLoadData_ = need; }
    // Plain comments for the time and praise tabs; (comment, its first reply) pairs otherwise.
    bool isPairList() const { return commentType_ != kByTime && commentType_ != kByPraise; }

private:
    QVariantList commentList_;
    quint64 commentType_;
    bool needLoadData_ = true;
};
