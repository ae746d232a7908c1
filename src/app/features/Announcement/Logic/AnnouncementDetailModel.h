#pragma once
// What only the detail reply of an announcement carries besides the record itself: who first
// published it and when, who relayed it to the receiving organisation and when, and how far
// that organisation has passed it on. Built from the reply's "data"; never stored.
#include <QtCore/QVariant>

#include "foundation/AbsuluteModel.h"

class AnnouncementDetailModel : public AbsuluteModelOf<AnnouncementDetailModel> {
    Q_GADGET
    Q_PROPERTY(QString original_org_name MEMBER original_org_name)
    Q_PROPERTY(QString original_user_name MEMBER original_user_name)
    Q_PROPERTY(
        double original_org_notice_board_create_time MEMBER original_org_notice_board_create_time)
    Q_PROPERTY(
        QString original_org_avatar_original_img_url MEMBER original_org_avatar_original_img_url)
    Q_PROPERTY(QString relay_org_name MEMBER relay_org_name)
    Q_PROPERTY(QString relay_user_name MEMBER relay_user_name)
    Q_PROPERTY(double relay_org_notice_board_relay_time MEMBER relay_org_notice_board_relay_time)
    Q_PROPERTY(QString relay_org_avatar_original_img_url MEMBER relay_org_avatar_original_img_url)
    Q_PROPERTY(
        bool this_is_relay_this_org_notice_board_all MEMBER this_is_relay_this_org_notice_board_all)
    Q_PROPERTY(QVariantList this_lower_directly_under_level_org_list MEMBER
                   this_lower_directly_under_level_org_list)
    Q_PROPERTY(bool is_contain_this_org MEMBER is_contain_this_org)
    Q_PROPERTY(bool is_directly_status MEMBER is_directly_status)
public:
    QString original_org_name;
    QString original_user_name;
    double original_org_notice_board_create_time = 0;
    QString original_org_avatar_original_img_url;
    QString relay_org_name;
    QString relay_user_name;
    double relay_org_notice_board_relay_time = 0;
    QString relay_org_avatar_original_img_url;
    bool this_is_relay_this_org_notice_board_all = false;
    QVariantList this_lower_directly_under_level_org_list;
    bool is_contain_this_org = false;
    bool is_directly_status = false;

    // Reads only "original_info", "relay_info", "this_org_info" and "directly_status".
    static AnnouncementDetailModel initWithDictionaryFromNet(const QVariantMap& data);
};
