#pragma once
// The discussion-group notices: a pushed group message is stored, shown by an open group chat
// and put on the group's conversation row; joining or leaving a group stores or removes the
// group and its row. Registered with the notice dispatch at start-up (installNoticeHandlers).
#include <QtCore/QVariant>

#include "client/NoticeManager/NoticeCategoryManageBase.h"
#include "stores/NewMessage.h"

class NoticeCategoryManage_Discussion : public NoticeCategoryManageBase {
public:
    static inline const QString kAddMessageToCell = QStringLiteral("postDiscussionGroupAddMessageToCell");

    void handleDiscussionGroupText(const QVariantMap& content, const NoticeCategory_New& category);
    void handleDiscussionGroupPic(const QVariantMap& content, const NoticeCategory_New& category);
    void handleDiscussionGroupVoice(const QVariantMap& content, const NoticeCategory_New& category);
    void handleDiscussionGroupVideo(const QVariantMap& content, const NoticeCategory_New& category);
    void handleJoinDiscussionGroup(const QVariantMap& content, const NoticeCategory_New& category);
    void handleExitDiscussionGroup(const QVariantMap& content, const NoticeCategory_New& category);

    static void installNoticeHandlers();

private:
    void handleMessage(const NewMessagePtr& message, const NoticeCategory_New& category);
};
