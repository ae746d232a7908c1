/*
 * Edits a video announcement's address. Done passes the typed text through normalizedAddress(),
 * which gives either the form to send or a message to show, and a good address goes to
 * AnnmentEdit_VC::confirmAndModify.
 */
#include "AnnmentEditVideo_VC.h"

#include <QtCore/QUrl>

#include "AnnmentEdit_VC.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "uikit/UINotify.h"
#include "uikit/UITextViewEx.h"

AnnmentEditVideo_VC::AnnmentEditVideo_VC(const AnnouncementModel& model, QObject* parent)
    : BaseViewController(parent), annModel(model) {}

QString AnnmentEditVideo_VC::normalizedAddress(const QString& text, QString* problem) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (problem) *problem = kEmptyText;
        return {};
    }
    // Strict parsing refuses malformed text, such as a space inside, instead of repairing it; text
    // with no scheme fails the list test below.
    QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    static const QStringList kSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtmp"),
                                      QStringLiteral("rtsp")};
    if (!url.isValid() || !kSchemes.contains(scheme) || url.host().isEmpty()) {
        if (problem) *problem = kBadText;
        return {};
    }
    // Only the scheme and the host are case-blind; a path or a key may not be.
    url.setScheme(scheme);
    url.setHost(url.host().toLower());
    // Scheme RTMP, host Media and path /Room come out as rtmp, media and /Room, with characters
    // outside ASCII encoded.
    return url.toString(QUrl::FullyEncoded);
}

void AnnmentEditVideo_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    done_ = attachRightDoneButtonWithTarget([this] { clickDownBtn(); });
    textView_ = AnnmentEdit_VC::makeEditField(view(), QRectF(5, 15, viewWidth() - 10, 100), annModel.video_url,
                                              QStringLiteral("请输入视频链接地址（必填）"));
}

void AnnmentEditVideo_VC::clickDownBtn() {
    QString problem;
    const QString address = normalizedAddress(textView_->actualText(), &problem);
    // The empty result is the failure sign; problem is filled in on each such path.
    if (address.isEmpty()) return UINotify::notifyCenterWithText(problem);
    AnnmentSubmitData data;
    data.annResourceName = address;
    AnnmentEdit_VC::confirmAndModify(this, done_, annModel, data, [this] {
        if (modifyAction) modifyAction(this);
    });
}
