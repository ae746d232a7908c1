#pragma once
// The incoming in-app call: "通话请求" with the caller's avatar and name, "接受" and "拒绝".
// Touching outside keeps it open; the session hides it when the call ends before an answer.
//
//   auto* alert = AlertView_GetCall::alertWithUserUrl(avatarUrl, name);  // shown, top level
#include "uikit/AlertView_Base.h"

class PNAvatarView;

class AlertView_GetCall : public AlertView_Base {
    Q_OBJECT
public:
    static constexpr double kAvatarSide = 44;

    static AlertView_GetCall* alertWithUserUrl(const QString& userUrl, const QString& userName);

    QString agree() const { return agree_; }
    QString refuse() const { return refuse_; }
    PNAvatarView* avatarView() const { return avatarView_; }
    QString callerText() const { return callerText_; }

    // Replays the call as a locally handled "notify_call_status" (the call-history row).
    static void handleRecordCallog(const QVariantMap& dict);

private:
    AlertView_GetCall(const QString& userUrl, const QString& userName);
    // What either button does: the call-history row, then the call screen or the refusal.
    static void answer(bool agreed);

    QString agree_;
    QString refuse_;
    QString callerText_;
    PNAvatarView* avatarView_ = nullptr;
};
