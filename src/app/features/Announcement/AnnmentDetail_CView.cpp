/*
 * Lays out an announcement's content from top to bottom by kind and sets the widget's height to
 * what was placed. The constructor does all of it in one pass: a running `y` holds the first free
 * position, helpers place a text or a centred block and move it on, and the final resize uses it.
 * Tapping the video box leads to _handleVideoViewClick(), which may swap the held record and then
 * tells the owner, without laying anything out again.
 */
#include "features/Announcement/AnnmentDetail_CView.h"

#include <QtCore/QPointer>

#include <cmath>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Announcement/AnnouncementContentParts.h"
#include "features/Announcement/AnnouncementListRules.h"
#include "features/Announcement/AnnouncementList_FileView.h"
#include "features/Announcement/AnnouncementScreenSeams.h"
#include "stores/AnnouncementModel.h"
#include "stores/CD_Score.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"

AnnmentDetail_CView::AnnmentDetail_CView(const std::shared_ptr<AnnouncementModel>& record, double width,
                                         QWidget* parent)
    : QWidget(parent), annModel_(record), frameWidth_(width) {
    setObjectName(QStringLiteral("AnnmentDetail_CView"));
    // Starts with height 0; without a record it stays that way and the view has no content.
    setGeometry(QRectF(0, 0, width, 0).toRect());
    if (annModel_) _initAnnouncementContentView();
}

double AnnmentDetail_CView::textWidth() const { return frameWidth_ - 30; }
double AnnmentDetail_CView::widthHalf() const { return frameWidth_ / 2; }

// Puts `w` 10 below `y` and moves `y` to the first free row after it. QRect::bottom() is the last
// row inside, hence the + 1: from y = 0 a widget 40 high covers 10 to 49 and leaves y at 50.
void AnnmentDetail_CView::place(QWidget* w, double x, double& y) {
    w->move(int(x), int(y + 10));
    y = w->geometry().bottom() + 1;
}

void AnnmentDetail_CView::_initAnnouncementContentView() {
    AnnouncementModel& m = *annModel_;
    // Has to run before the switch reads m.type. It is given the shared record itself, not a copy.
    AnnouncementListRules::normaliseKind(m);
    const double F = frameWidth_;
    const double C = textWidth();
    const QFont middle = PNFont::font().pn_middle();
    const QColor bodyColour = AnnouncementContentParts::colourOf(m.description_color, PNColor::c()->pn_text_gray2());
    double y = 0;
    // Empty text adds neither a label nor its gap. At x = 15 with a width of F - 30, the margins
    // on both sides are 15.
    const auto text = [&](const QString& t, const QColor& colour, const char* name) {
        if (t.isEmpty()) return;
        auto* v = AnnouncementContentParts::text(this, t, middle, C, 0, colour);
        v->setObjectName(QString::fromLatin1(name));
        place(v, 15, y);
    };
    // Returns the free position below `w` but leaves `y` alone, so the caller must assign it. A
    // widget 300 wide in a view 400 wide starts at x = 50.
    const auto centred = [&](QWidget* w, double top) {
        w->move(int(widthHalf() - w->width() / 2.0), int(top));
        return double(w->geometry().bottom() + 1);
    };
    // Uses the fixed top 10 and overwrites `y`, so it must come before any other content, as in
    // the three record kinds below.
    const auto topPicture = [&](const QString& url) {
        if (url.isEmpty()) return;
        auto* pic = AnnouncementContentParts::picture(this, url, url, F - 70, AnnouncementListRules::kDetailFit, {});
        pic->setObjectName(QStringLiteral("topPictureView"));
        y = centred(pic, 10);
    };
    const QColor plain = PNString::color(PNColor::c()->pn_text_gray2());
    switch (m.type) {
    case AnnouncementModel::kText:
    case AnnouncementModel::kSms:
        text(m.org_notice_board_content, bodyColour, "bodyView");
        break;
    case AnnouncementModel::kPicture: {
        auto* pic = AnnouncementContentParts::picture(this, m.breviary_img_url, m.original_img_url, F - 70,
                                                      AnnouncementListRules::kDetailFit, {});
        pic->setObjectName(QStringLiteral("pictureView"));
        // The extra 10 adds to the gap place() makes: a picture 200 high ends at 210, y becomes
        // 220 and the description starts at 230. Video and file leave out this extra step, so
        // their description follows after 10.
        y = centred(pic, y + 10) + 10;
        text(m.description_content, bodyColour, "descriptionView");
        break;
    }
    case AnnouncementModel::kVoice:
        y = centred(AnnouncementContentParts::voice(this, m.voice_url, 0), y + 10) + 10;
        text(m.description_content, bodyColour, "descriptionView");
        break;
    case AnnouncementModel::kVideo: {
        y = centred(AnnouncementContentParts::videoBox(this, m.top_pic_url, C - 30, platform::guard(this, [this] {
                        _handleVideoViewClick();
                    })),
                    y + 10);
        text(m.description_content, bodyColour, "descriptionView");
        break;
    }
    case AnnouncementModel::kFile: {
        auto* file = new AnnouncementList_FileView(annModel_, C - 50, this);
        file->show();
        y = centred(file, y + 10);
        text(m.description_content, bodyColour, "descriptionView");
        break;
    }
    case AnnouncementModel::kVote:
        // Just the first vote id is used. With no id or no stored record nothing is placed and the
        // height stays 0; sign-ups and scores without a record end the same way.
        if (const auto v = m.voteIds.isEmpty() ? nullptr : CD_VoteManager::getVoteByVoteId(m.voteIds.first())) {
            topPicture(v->vote_top_pic_url());
            text(v->vote_content(), plain, "detailView");
        }
        break;
    case AnnouncementModel::kSignUp:
        if (const auto s = CD_SignUpManager::getSignUpBySignUpId(m.signup_id)) {
            topPicture(s->signup_top_pic_url());
            text(s->signup_content(), plain, "detailView");
        }
        break;
    case AnnouncementModel::kScore:
        if (const auto s = CD_ScoreManager::getScoreByScoreId(m.score_id)) {
            topPicture(s->score_top_pic_url());
            text(s->score_content(), plain, "detailView");
        }
        break;
    default:
        break;
    }
    resize(int(F), int(std::ceil(y)));
}

void AnnmentDetail_CView::_handleVideoViewClick() {
    if (!annModel_) return;
    // With no video screen installed the link is opened directly, and needReloadDataAction is not
    // called.
    const auto open = AnnouncementScreenSeams::current().openVideo;
    if (!open) {
        AnnouncementContentParts::openVideoLink(annModel_->video_url);
        return;
    }
    open(annModel_, platform::guard(this, [this](const std::shared_ptr<AnnouncementModel>& record) {
        // The record is swapped before the owner is told, so annModel() already gives the new one
        // inside the callback. A null record keeps the held one, but the owner is still notified.
        if (record) annModel_ = record;
        if (needReloadDataAction) needReloadDataAction(this);
    }));
}
