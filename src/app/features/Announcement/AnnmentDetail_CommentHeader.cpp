/*
 * Shows the comment count and four sorting tabs above an announcement's comments, and holds one
 * comment list per tab. A tap selects the tab and either reports at once, when its list is up to
 * date, or fetches the first page and then reports through needReloadView. Replies are stored by
 * the tab they were asked for, not the one selected on arrival. The needLoadData flag of each list
 * decides whether a refresh goes to the server; the reset methods set it, so they come before a
 * refresh that must fetch.
 */
#include "AnnmentDetail_CommentHeader.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNOrderedDictionary.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "features/Announcement/Logic/AnnouncementCommentLogic.h"
#include "stores/CD_Message.h"
#include "stores/CD_Org_Ann_Comment.h"
#include "uikit/PNFont.h"
#include "uikit/PNLabelExtension.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"

namespace {

struct Tab {
    quint64 code;
    const char* title;
    int fetchCode;
};
// The position here is also the index into buttons_, lists_ and failed_ and the place of the tab
// on screen. `code` names the list inside the app, `fetchCode` is the number passed to the
// request. The loops over 4 and the strip width of 160 (4 × 40) have to change together with this
// table.
constexpr Tab kTabs[] = {{AnnCommentList::kByTime, "时间", 1},
                         {AnnCommentList::kByPraise, "点赞", 6},
                         {AnnCommentList::kByReplies, "回复", 5},
                         {AnnCommentList::kHot, "热门", 0}};

// Gives -1 for an unknown code, so callers test the result or pass a code already found in the
// table.
int indexOfTab(quint64 code) {
    for (int i = 0; i < 4; ++i)
        if (kTabs[i].code == code) return i;
    return -1;
}

using CommentPtr = std::shared_ptr<CD_Org_Ann_Comment>;

}  // namespace

AnnmentDetail_CommentHeader::AnnmentDetail_CommentHeader(double width, QWidget* parent) : QWidget(parent) {
    resize(int(width), int(kHeight));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_cell_bg_n()));
    setPalette(pal);
    const QColor line = PNString::color(PNColor::c()->pn_cell_line());

    const QFont middle = PNFont::font().pn_middle();
    const QFont titleFont = PNFontExtension::withPointSize(middle, PNFontExtension::pointSize(middle) - 1);
    titleLbl_ = PNLabel::label1LineWithText(QStringLiteral("评论"), titleFont);
    titleLbl_->setParent(this);
    QPalette tp = titleLbl_->palette();
    tp.setColor(QPalette::WindowText, PNString::color(PNColor::c()->pn_common()));
    titleLbl_->setPalette(tp);
    titleLbl_->move(15, (height() - titleLbl_->height()) / 2);

    // The strip of four tabs, rounded at its ends, 6 points from the right edge.
    auto* strip = new QWidget(this);
    const int stripHeight = int(kHeight) - 8;
    // A header 400 wide puts the strip at x = 234, with 4 free above and below.
    strip->setGeometry(int(width) - 6 - 160, (int(kHeight) - stripHeight) / 2, 160, stripHeight);
    strip->setObjectName(QStringLiteral("commentTabs"));
    // The id selector keeps the border to the strip itself; a bare rule would also draw it around
    // the buttons inside.
    strip->setStyleSheet(QStringLiteral("#commentTabs { border: 0.5px solid %1; border-radius: %2px; }")
                             .arg(line.name())
                             .arg(stripHeight / 2));
    for (int i = 0; i < 4; ++i) {
        auto* b = new platform::Button(strip);
        b->setGeometry(i * 40, 0, 40, stripHeight);
        b->setTitle(QString::fromUtf8(kTabs[i].title));
        b->setTitleFont(PNFont::font().pn_smallest());
        const quint64 code = kTabs[i].code;
        b->onTouchUpInside([this, code] { handleButtonClick(code); });
        buttons_[size_t(i)] = b;
        if (i > 0) PNView::attachLine(strip, QRectF(i * 40, 2, 0.5, stripHeight - 4), line);
        // Each list must know its own type, since resetRefreshStatusWithout() compares against it.
        lists_[size_t(i)].setCommentType(code);
    }
    // Runs after the loop because it touches all four buttons.
    setButtonTitleColor();
    PNView::attachLine(this, QRectF(0, 0, 6, kHeight), PNString::color(PNColor::c()->pn_common()));
    PNView::attachBottomLine(this);
}

AnnmentDetail_CommentHeader::~AnnmentDetail_CommentHeader() = default;

int AnnmentDetail_CommentHeader::fetchCodeOfTab(quint64 type) {
    const int i = indexOfTab(type);
    // An unknown type falls back to 1, the code of the time tab.
    return i < 0 ? 1 : kTabs[i].fetchCode;
}

void AnnmentDetail_CommentHeader::setCommentCount(qint64 count) {
    commentCount_ = count;
    // Zero and negative counts show the bare title; 12 gives "评论(12)". The label is then resized,
    // as the new text may be longer than the old.
    PNLabel::setText(titleLbl_, count <= 0 ? QStringLiteral("评论") : QStringLiteral("评论(%1)").arg(count));
    PNLabel::resize1Line(titleLbl_);
}

void AnnmentDetail_CommentHeader::setButtonTitleColor() {
    for (int i = 0; i < 4; ++i) {
        const bool selected = kTabs[i].code == commentType_;
        buttons_[size_t(i)]->setTitleColor(
            PNString::color(selected ? PNColor::c()->pn_text_gray1() : PNColor::c()->pn_text_gray0()));
    }
}

AnnCommentList* AnnmentDetail_CommentHeader::annCommentList() { return annCommentListByCommentType(commentType_); }

AnnCommentList* AnnmentDetail_CommentHeader::annCommentListByCommentType(quint64 type) {
    // The pointer goes into this header's own lists, so the caller must not delete it; it is null
    // for an unknown type.
    const int i = indexOfTab(type);
    return i < 0 ? nullptr : &lists_[size_t(i)];
}

// Speaks for the selected tab and its last refresh; a failed load of further comments does not
// change it.
bool AnnmentDetail_CommentHeader::lastFetchFailed() const {
    const int i = indexOfTab(commentType_);
    return i >= 0 && failed_[size_t(i)];
}

// Makes one entry per comment, so entry counts can be compared with comment counts. In a pair list
// the entry is the comment with the one its reserve() id points to; with no id, or none found in
// the local store, the second half is an invalid QVariant.
QVariantList AnnmentDetail_CommentHeader::entriesOf(const AnnCommentList& list, const QVariant& comments) {
    QVariantList out;
    for (const CommentPtr& c : comments.value<AnnouncementCommentLogic::Comments>()) {
        if (!list.isPairList()) {
            out << QVariant::fromValue(c);
            continue;
        }
        const CommentPtr reply =
            c->reserve().isEmpty() ? nullptr : AnnouncementCommentLogic::getCommentModelFromDbByMsgId(c->reserve());
        out << QVariant::fromValue(PNPair(QVariant::fromValue(c), reply ? QVariant::fromValue(reply) : QVariant()));
    }
    return out;
}

void AnnmentDetail_CommentHeader::fetch(quint64 type, double timestamp, qint64 count,
                                        std::function<void(const RtData&)> done) {
    AnnouncementCommentLogic::getAnnouncementCommentsListByAnnounceId(ann_id, QString(), timestamp, count,
                                                                      fetchCodeOfTab(type), std::move(done));
}

// Calls `done` in each case: at once when there is nothing to fetch, otherwise after the reply. It
// leaves needLoadData set, so the caller has to clear it after a success, as handleButtonClick()
// does.
void AnnmentDetail_CommentHeader::refreshCommentListWithBlock(Done done) {
    const quint64 type = commentType_;
    AnnCommentList* list = annCommentListByCommentType(type);
    if (!list || !list->needLoadData()) {
        if (done) done(this);
        return;
    }
    // `type` is captured because the user may pick another tab before the reply. It was found in
    // the table above, so the index is valid here.
    fetch(type, 0, kPageSize, platform::guard(this, [this, type, done](const RtData& result) {
        const int i = indexOfTab(type);
        AnnCommentList& l = lists_[size_t(i)];
        failed_[size_t(i)] = !result.status();
        // A failed fetch keeps the comments already held.
        if (result.status()) l.setCommentList(entriesOf(l, result.data()));
        if (done) done(this);
    }));
}

void AnnmentDetail_CommentHeader::loadMoreCommentListWithBlock(Done done) {
    const quint64 type = commentType_;
    AnnCommentList* list = annCommentListByCommentType(type);
    if (!list) {
        if (done) done(this);
        return;
    }
    // The time tab continues from the create time of its last comment and appends the reply. An
    // empty list asks with 0, like a first page. The last entry is read as a plain comment, so
    // this list must not hold pairs.
    if (type == AnnCommentList::kByTime) {
        double timestamp = 0;
        if (!list->commentList().isEmpty()) {
            const CommentPtr last = list->commentList().last().value<CommentPtr>();
            if (last && last->message()) timestamp = last->message()->create_time();
        }
        fetch(type, timestamp, kPageSize, platform::guard(this, [this, type, done](const RtData& result) {
            AnnCommentList& l = lists_[size_t(indexOfTab(type))];
            if (result.status()) {
                const QVariantList more = entriesOf(l, result.data());
                if (more.isEmpty()) UINotify::notifyCenterWithText(kNoMoreText);
                else l.commentList() += more;
            }
            if (done) done(this);
        }));
        return;
    }
    // A time marks no place in a list sorted otherwise, so these tabs ask again from the start for
    // one page more and replace the whole list. With 40 held the request is for 40 + kPageSize,
    // and a reply of 40 means there is nothing further.
    const qsizetype held = list->commentList().size();
    fetch(type, 0, held + kPageSize, platform::guard(this, [this, type, held, done](const RtData& result) {
        AnnCommentList& l = lists_[size_t(indexOfTab(type))];
        if (result.status()) {
            const QVariantList all = entriesOf(l, result.data());
            if (all.size() == held) UINotify::notifyCenterWithText(kNoMoreText);
            l.setCommentList(all);
        }
        if (done) done(this);
    }));
}

void AnnmentDetail_CommentHeader::resetAllRefreshStatus() {
    // Only marks the lists; the comments stay until a refresh or a tap on a tab fetches them
    // again.
    for (AnnCommentList& l : lists_) l.setNeedLoadData(true);
}

void AnnmentDetail_CommentHeader::resetRefreshStatusWithout(quint64 type) {
    // Marks the list of `type` as up to date and the others as stale, in one pass.
    for (AnnCommentList& l : lists_) l.setNeedLoadData(l.commentType() != type);
}

void AnnmentDetail_CommentHeader::handleButtonClick(quint64 type) {
    // A tap on the selected tab does nothing. The unknown-type check also guarantees that `list`
    // below is not null.
    if (type == commentType_ || indexOfTab(type) < 0) return;
    commentType_ = type;
    setButtonTitleColor();
    AnnCommentList* list = annCommentListByCommentType(type);
    if (!list->needLoadData()) {
        if (needReloadView) needReloadView(this);
        return;
    }
    refreshCommentListWithBlock([type](AnnmentDetail_CommentHeader* bar) {
        // A list whose fetch failed stays marked, so that it is asked for again.
        const int i = indexOfTab(type);
        // Uses the captured `type`, not commentType_, so the flag cleared belongs to the list that
        // was fetched even if the tab has changed since.
        if (!bar->failed_[size_t(i)]) bar->lists_[size_t(i)].setNeedLoadData(false);
        if (bar->needReloadView) bar->needReloadView(bar);
    });
}
