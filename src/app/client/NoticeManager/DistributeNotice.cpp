/*
 * Turns a route or a type number into a call of the handler that the matching table row names. The
 * public methods differ only in the lookup they use and the arrival mark they pass;
 * dispatchNoticeThroughRow does the rest and calls the handler before it returns.
 */
#include "DistributeNotice.h"

#include "NoticeCategoryFactory.h"
#include "NoticeHandlerRegistry.h"

namespace {

void dispatchNoticeThroughRow(const QVariantMap& content, const NoticeCategory_New* found,
                              int noticeType) {
    if (!found) return;
    const NoticeHandlerRegistry::Handler handler =
        NoticeHandlerRegistry::find(found->className, found->methodName);
    if (!handler) return;
    // The table stays untouched: the mark goes on this dispatch's own copy.
    NoticeCategory_New row = *found;
    // The row is a local copy that ends with this call, so a handler that needs it later must keep
    // its own.
    row.noticeType = noticeType;
    handler(content, row);
}

}  // namespace

void DistributeNotice::distributeOnlineNotice(const QVariantMap& content, const QString& route) {
    dispatchNoticeThroughRow(content,
                             NoticeCategoryFactory::shareInstance().getNoticeCategoryByRouting(route),
                             NoticeCategory_New::Online);
}

void DistributeNotice::distributeOfflineNotice(const QVariantMap& content, const QString& route) {
    dispatchNoticeThroughRow(content,
                             NoticeCategoryFactory::shareInstance().getNoticeCategoryByRouting(route),
                             NoticeCategory_New::Offline);
}

void DistributeNotice::distributeOfflineNotice(const QVariantMap& content, int type) {
    // Several rows share type 0 and the first one wins, so type 0 reaches the
    // notify_org_user_status row; later rows of that type need their route.
    dispatchNoticeThroughRow(content,
                             NoticeCategoryFactory::shareInstance().getNoticeCategoryByType(type),
                             NoticeCategory_New::Offline);
}

void DistributeNotice::distributeHandleNotice(const QVariantMap& content, const QString& route) {
    dispatchNoticeThroughRow(content,
                             NoticeCategoryFactory::shareInstance().getNoticeCategoryByRouting(route),
                             NoticeCategory_New::Replayed);
}
