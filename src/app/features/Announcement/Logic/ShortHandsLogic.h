#pragma once
// The server calls of an announcement's teletext panel (its live notes): fetch newer or older
// items, post a text or a picture, delete some or all items. Completions run on the main
// thread and get the reply as a result; a fetch's result carries the items.
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <functional>
#include <optional>

class RtData;

struct ShortHandsParamModel {
    QString annId;
    QString orgId;
    QString resourceName;  // picture: its image-cache key, sent as its file name
    QString text;
    QString textColor;
    unsigned type = 0;            // fetch: 0 newer, 1 older
    std::optional<double> ct;     // the boundary item's time, as it carries it
    std::optional<QString> slice_info;
    std::optional<QStringList> msgIds;  // absent: delete every item
};

// One item of the panel. `content_type`: 1 text, 2 picture, 10 time mark.
struct ShortHandsItem {
    QString msg_id;
    int msg_type = 0;
    int content_type = 1;
    double ct = 0;
    QString slice_id;
    QString slice_info;
    QString text;
    QString text_color;
    QString o_url;
    QString file_name;
    QString my_uid;
    // On the last item of a fetch: whether older items exist beyond it.
    std::optional<bool> hasOld;

    static ShortHandsItem fromDictionary(const QVariantMap& dic);
    bool isTimeMark() const { return content_type == 10; }
};

class ShortHandsLogic {
public:
    static inline const QString kListRoute = QStringLiteral("api.orgNoticeHandler.get_org_notice_shorthands");
    static inline const QString kTextRoute = QStringLiteral("api.orgNoticeHandler.publish_org_notice_text_shorthand");
    static inline const QString kPictureRoute = QStringLiteral("api.orgNoticeHandler.publish_org_notice_pic_shorthand");
    static inline const QString kRemoveRoute = QStringLiteral("api.orgNoticeHandler.remove_org_notice_shorthands");
    static inline const QString kRemoveAllRoute = QStringLiteral("api.orgNoticeHandler.remove_org_notice_shorthands_all");
    static inline const QString kMissingPictureText = QStringLiteral("图片已不存在，无法发送");

    // On success the items, in reply order, are in `items` (the result's data is their count).
    using ListCallback = std::function<void(const RtData& result, const QList<ShortHandsItem>& items)>;
    using Callback = std::function<void(const RtData& result)>;

    // Every call answers exactly once: the reply, or a failure after the link's time-out.
    static void getShortHandsListBy(const ShortHandsParamModel& p, ListCallback callback);
    static void sendTextShortHandsBy(const ShortHandsParamModel& p, Callback callback);
    // A picture that is no longer in the image cache is refused here, nothing sent.
    static void sendPicShortHandsBy(const ShortHandsParamModel& p, Callback callback);
    static void deleteShortHandsListBy(const ShortHandsParamModel& p, Callback callback);

    // The request of each call, as sent (for the posting calls, without the picture).
    static QVariantMap listParams(const ShortHandsParamModel& p);
    static QVariantMap postParams(const ShortHandsParamModel& p);
};
