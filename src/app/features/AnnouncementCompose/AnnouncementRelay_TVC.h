#pragma once
// "下发公告": passes an announcement the organisation received down the hierarchy, with the
// publish settings in their relay variant. Organisations that hold the announcement already
// (the opener's list) are shown "已下发" and cannot be chosen.
#include <QtCore/QVariantList>

#include "basescreens/BaseStaticTable_VC.h"

class Announce_SettingView;
class SDProgressView;
namespace platform {
class Button;
}

class AnnouncementRelay_TVC : public BaseStaticTable_VC {
    Q_OBJECT
public:
    static inline const QString kFailedText = QStringLiteral("下发公告失败");

    explicit AnnouncementRelay_TVC(QObject* parent = nullptr);

    QString org_id;
    QString org_notice_board_id;
    // The announcement's direct lower organisations: "org_id", "org_name",
    // "org_avatar_breviary_img_url", "is_relay_already".
    QVariantList result;
    bool is_relay_this_org = false;
    bool is_relay_all_org = false;

    Announce_SettingView* settingView() const { return settingView_; }
    platform::Button* publishButton() const { return publishButton_; }
    // "发布": the first missing choice as a toast, else the confirmation.
    void submit();
    // After "确定": the relay, the progress view until its reply.
    void relay();

protected:
    void viewDidLoad() override;

private:
    Announce_SettingView* settingView_ = nullptr;
    platform::Button* publishButton_ = nullptr;
};
