/*
 * Lays out the head of an announcement's detail once, from the constructor. The announcement's
 * type decides the text and colour of the title; the title is placed first, and the row with the
 * time and counters goes under it. Two running values carry the layout: the bottom of the title
 * fixes the middle line of the row, and the right edge of the last item placed fixes where the
 * next one starts.
 */
#include "features/Announcement/AnnmentDetail_TitleView.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QLabel>

#include <cmath>

#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/ShareMethodsCore.h"
#include "features/Announcement/AnnouncementContentParts.h"
#include "features/Announcement/AnnouncementListRules.h"
#include "stores/AnnouncementModel.h"
#include "stores/CD_Score.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"

namespace {

// Sized here because the row is laid out from the width and height of its items. Plain text keeps
// tags in the text from being rendered as markup.
QLabel* titleViewLabel(QWidget* parent, const QString& text) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(PNFont::font().pn_smallest());
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, PNString::color(PNColor::c()->pn_text_gray1()));
    l->setPalette(pal);
    l->setText(text);
    l->adjustSize();
    l->show();
    return l;
}

}  // namespace

AnnmentDetail_TitleView::AnnmentDetail_TitleView(const std::shared_ptr<AnnouncementModel>& record, double width,
                                                 QWidget* parent)
    : QWidget(parent), annModel_(record) {
    setObjectName(QStringLiteral("AnnmentDetail_TitleView"));
    setGeometry(QRectF(0, 0, width, 0).toRect());
    // Without a record the view stays empty, with the given width and height 0.
    if (annModel_) _initAnnmentDetailTitleView();
}

void AnnmentDetail_TitleView::_initAnnmentDetailTitleView() {
    const AnnouncementModel& m = *annModel_;
    const double W = width();
    QColor colour = PNString::color(PNColor::c()->pn_text_black());
    // Votes, sign-ups and scores take their title from their own record. When that record is not
    // found, or a vote has no id, the title stays empty and its block is left out.
    switch (m.type) {
    case AnnouncementModel::kVote:
        if (const auto v = m.voteIds.isEmpty() ? nullptr : CD_VoteManager::getVoteByVoteId(m.voteIds.first()))
            titleText_ = v->vote_title();
        break;
    case AnnouncementModel::kSignUp:
        if (const auto s = CD_SignUpManager::getSignUpBySignUpId(m.signup_id)) titleText_ = s->signup_title();
        break;
    case AnnouncementModel::kScore:
        if (const auto s = CD_ScoreManager::getScoreByScoreId(m.score_id)) titleText_ = s->score_title();
        break;
    default:
        if (AnnouncementListRules::isKnownKind(m.type)) {
            titleText_ = m.org_notice_board_title;
            colour = AnnouncementContentParts::colourOf(m.title_color, PNColor::c()->pn_text_black());
        }
        break;
    }
    double h = 0;
    if (!titleText_.isEmpty()) {
        // The app's fonts are sized in pixels: grow the size the font has.
        const QFont middle = PNFont::font().pn_middle();
        const QFont big = PNFontExtension::withPointSize(middle, PNFontExtension::pointSize(middle) + 2);
        auto* title = AnnouncementContentParts::text(this, titleText_, big, W - 30, 0, colour);
        title->setObjectName(QStringLiteral("titleView"));
        title->move(15, 10);
        // QRect::bottom() is top + height - 1, hence the + 1. A title 24 high at y 10 gives h =
        // 34, so the row is centred on y 50 and the view ends at 66; without a title h is 0 and
        // the view is just the 32 of the row.
        h = title->geometry().bottom() + 1;
    }
    const double middle = h + kInfoRowHeight / 2;
    const auto centre = [middle](QWidget* w, double x) { w->move(int(x), int(std::round(middle - w->height() / 2.0))); };
    QLabel* time = titleViewLabel(
        this, QDateTime::fromMSecsSinceEpoch(qint64(m.org_notice_board_create_time)).toString(QStringLiteral("MM-dd HH:mm")));
    time->setObjectName(QStringLiteral("timeLbl"));
    centre(time, 15);
    double right = time->geometry().right() + 1;
    // Each call moves `right` on, so the order of calls is the order on screen. With right = 80,
    // gap 10 and an icon 16 wide, the icon starts at 90 and its number at 110.
    const auto counter = [&](const QString& glyph, qint64 count, double gap) {
        QLabel* icon = AnnouncementContentParts::glyph(this, glyph, PNColor::c()->pn_text_gray1(), 16);
        centre(icon, right + gap);
        icon->show();
        QLabel* text = titleViewLabel(this, ShareMethodsCore::convert2BigNumber(count));
        text->setObjectName(QStringLiteral("counter"));
        centre(text, icon->geometry().right() + 1 + 4);
        right = text->geometry().right() + 1;
    };
    counter(QString(QChar(0xE83D)), m.total_comment_number, 10);
    counter(QString(QChar(0xE889)), m.reply_user_count, 8);
    if (m.type == AnnouncementModel::kSms) counter(QString(QChar(0xE85D)), m.sms_comment_number, 8);
    resize(int(W), int(std::ceil(h + kInfoRowHeight)));
}
