#pragma once
// What a composing, editing or relaying screen hands to the announcement service. Several
// fields serve one purpose when publishing and another when editing:
// - annResourceName: the media to publish (picture cache key, recording file name, file path,
//   video link), or the new video link of an edit;
// - sms_content: the SMS notice text when publishing, the supplementary note of an edit;
// - orderId: the deduction order of a publish with SMS notice, the replay link of an edit
//   (null unless the edit changes the replay: then is_replay and replay_url are sent).
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <memory>

class CD_Vote;
class CD_SignUp;
class CD_Score;

struct AnnmentSubmitData {
    QString oid;
    int is_contain_this_org = 0;     // 1 the publishing organisation receives it too, 2 it does not
    double be_overdue_time = 0;      // milliseconds since 1970; 0 never expires
    QList<int> toLevels;             // member levels addressed: 400, 300, 200, 100
    int org_notice_create_type = 0;  // 1 direct lower organisations, 2 all lower, 3 own only
    QString subordinate_immediate_org_ids;
    QString customAlertText;
    QString annTitle;
    QString annTitleColor;
    QString annContent;
    QString annContentColor;
    QString annResourceName;
    quint64 msgType = 0;  // local kind 1 to 9
    bool isSmsNotifyAllUsers = false;
    QString sms_content;
    QString orderId;
    // The poll of a vote, sign-up or score as a composer builds it: the dictionary sent as the
    // "vote_list" entry, "signup_detail" or "score_detail" (options under "vote_item_list" or
    // "score_item_list"). It is never stored: the store keeps only the server's record of it.
    // When set it goes in place of the records below.
    QVariantMap pollDefinition;
    QList<std::shared_ptr<CD_Vote>> voteModels;
    std::shared_ptr<CD_SignUp> signUpModel;
    std::shared_ptr<CD_Score> scoreModel;
    bool videoIsReplay = false;
    QString videoPicName;
    QString videoPicSid;
};
