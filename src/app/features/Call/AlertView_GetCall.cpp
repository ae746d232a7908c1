/*
 * Asks whether to take a call request and carries out the answer. The constructor stacks title,
 * picture, text and buttons, and both buttons lead to the static answer(), which works from the
 * shared session and not from the alert. Either answer sets the handled flag and schedules the
 * call record; accepting then opens the call screen, while refusing reports to the server and ends
 * the SIP call.
 */
#include "features/Call/AlertView_GetCall.h"

#include <QtWidgets/QLabel>

#include <memory>
#include <utility>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "client/NoticeManager/DistributeNotice.h"
#include "client/GetData/GetData.h"
#include "client/GetData/GetDataHooks.h"
#include "client/GetData/PNEnterInfo.h"
#include "client/Linphone/CallEngine.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNLabelExtension.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"

namespace {
const QString kGetCallTitle = QStringLiteral("通话请求");
const QString kGetCallAgree = QStringLiteral("接受");
const QString kGetCallRefuse = QStringLiteral("拒绝");
constexpr int kGetCallRejectStatus = 6;
constexpr qint64 kDeclineWaitMs = 3000;
}  // namespace

AlertView_GetCall::AlertView_GetCall(const QString& userUrl, const QString& userName)
    : agree_(kGetCallAgree), refuse_(kGetCallRefuse) {
    const auto theme = PNColor::c();
    const double itemWidth = itemSize().width();
    addItemTitle(kGetCallTitle);
    avatarView_ = new PNAvatarView(QRectF((itemWidth - kAvatarSide) / 2, 0, kAvatarSide, kAvatarSide));
    avatarView_->setAvatarPath(userUrl);
    addItemView(avatarView_);

    callerText_ = QStringLiteral("%1请求与您通话").arg(userName);
    QLabel* text = PNLabel::labelWithText(callerText_, PNFont::font().pn_middle(), itemWidth - 20);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    QPalette pal = text->palette();
    pal.setColor(QPalette::WindowText, PNString::color(theme->pn_text_gray1()));
    text->setPalette(pal);
    PNView::setPosition_m_0(text, QPointF(itemWidth / 2, 0));
    addItemView(text, 6);
    addItemView(buildButtonWithTitles(QStringList{agree_, refuse_}), 10);
    // The titles are the keys of the actions, so they have to be the strings given to the buttons.
    setActions({{agree_, [] { answer(true); }}, {refuse_, [] { answer(false); }}});
}

AlertView_GetCall* AlertView_GetCall::alertWithUserUrl(const QString& userUrl, const QString& userName) {
    auto* alert = new AlertView_GetCall(userUrl, userName);
    alert->setTopLevel(true);
    // A touch beside the panel must not close it, or the request would stay unanswered.
    alert->setAutoHideWhenTouchOutside(false);
    alert->show();
    return alert;
}

void AlertView_GetCall::answer(bool agreed) {
    GetData& session = GetData::data();
    // Read now, because the delayed record may run after callEnd(), when the session may hold
    // another call.
    const QVariantMap dict{{QStringLiteral("opt_uid"), session.callUid()},
                           {QStringLiteral("my_uid"), session.myUid()},
                           {QStringLiteral("time"), double(platform::nowMs())}};
    platform::UserDefaults::standard().setBool(true, GetData::kHandleCalledKey);
    platform::runOnMainAfter(GetData::kCallHistoryReplayMs, [dict] { handleRecordCallog(dict); });
    if (agreed) {
        GetDataHooks::current().openCallScreen(true);
        return;
    }
    // The caller must hear the refusal before the SIP call is declined, or he takes the decline
    // for an error: it is declined once the server has taken the refusal (it relays it first),
    // or after a short wait when no answer comes.
    auto declined = std::make_shared<bool>(false);
    // The server's answer and the timer both call this, and the shared flag lets only the first
    // through. An answer after 800 ms ends the call and the timer at 3000 does nothing; an answer
    // after 4000 cannot end a later call.
    const auto decline = [declined] {
        if (std::exchange(*declined, true)) return;
        CallEngine& engine = CallEngine::current();
        // The call may already be gone by the time this runs.
        if (engine.hasCurrentCall()) engine.terminateCurrentCall();
    };
    session.updateMyCallStatusToServerBy(kGetCallRejectStatus, session.callUid(), PNEnterInfo::getUserChatEnterInfo(),
                                         decline);
    platform::runOnMainAfter(kDeclineWaitMs, decline);
    // Comes after callUid() has been read for the refusal, and does not wait for the decline.
    session.callEnd();
}

void AlertView_GetCall::handleRecordCallog(const QVariantMap& dict) {
    DistributeNotice::distributeHandleNotice(dict, QStringLiteral("notify_call_status"));
}
