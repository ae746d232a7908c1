/*
 * Turns the "data" of an announcement's detail reply into a plain value. Four nested maps are
 * taken out first, and their fields are then copied under names that begin with the part they come
 * from, so the "org_name" of the first publisher and that of the relayer stay apart. The key names
 * are the server's and have to match it exactly.
 */
#include "AnnouncementDetailModel.h"

#include "foundation/PNDictionaryExtension.h"

AnnouncementDetailModel AnnouncementDetailModel::initWithDictionaryFromNet(
    const QVariantMap& data) {
    using namespace PNDictionary;
    AnnouncementDetailModel m;
    // A part that is missing or no map reads as an empty map, so for instance an announcement that
    // was not relayed needs no special case: its relay fields get what the PNDictionary helpers
    // return for an absent key.
    const QVariantMap original = data.value(QStringLiteral("original_info")).toMap();
    const QVariantMap relay = data.value(QStringLiteral("relay_info")).toMap();
    const QVariantMap thisOrg = data.value(QStringLiteral("this_org_info")).toMap();
    const QVariantMap directly = data.value(QStringLiteral("directly_status")).toMap();
    m.original_org_name = stringForKey(original, QStringLiteral("org_name"));
    m.original_user_name = stringForKey(original, QStringLiteral("user_name"));
    m.original_org_notice_board_create_time =
        doubleForKey(original, QStringLiteral("org_notice_board_create_time"));
    m.original_org_avatar_original_img_url =
        stringForKey(original, QStringLiteral("org_avatar_original_img_url"));
    m.relay_org_name = stringForKey(relay, QStringLiteral("org_name"));
    m.relay_user_name = stringForKey(relay, QStringLiteral("user_name"));
    m.relay_org_notice_board_relay_time =
        doubleForKey(relay, QStringLiteral("org_notice_board_relay_time"));
    m.relay_org_avatar_original_img_url =
        stringForKey(relay, QStringLiteral("org_avatar_original_img_url"));
    m.this_is_relay_this_org_notice_board_all =
        boolForKey(thisOrg, QStringLiteral("is_relay_this_org_notice_board_all"));
    // The entries are passed on as they came, without checking their type; whoever reads the list
    // has to do that.
    m.this_lower_directly_under_level_org_list =
        thisOrg.value(QStringLiteral("lower_directly_under_level_org_list")).toList();
    m.is_contain_this_org = boolForKey(directly, QStringLiteral("is_contain_this_org"));
    m.is_directly_status = boolForKey(directly, QStringLiteral("is_directly_status"));
    return m;
}
