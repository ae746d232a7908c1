/*
 * Runs advertisement titles across a band, one pass at a time. setAnnModel looks the entries up,
 * builds a container holding the title and link glyph, and starts a repeating timer. A tick starts
 * a pass only when none is running; the end of the pass advances index_ and clears isBegin_, so a
 * later tick takes the next title. handleTap uses the same index_ to open the matching entry.
 */
#include "features/Video/AnnmentVideoMarquee_View.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include <algorithm>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Video/AnnmentVideoTopic_View.h"
#include "stores/CD_Org_Ann_OtherEnter.h"
#include "stores/CD_Org_Ann_OtherEnterManager.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "ui/Animation.h"
#include "ui/Gesture.h"

namespace {
const QString kMarqueeLinkGlyph = QString(QChar(0xE829));
}

AnnmentVideoMarquee_View::AnnmentVideoMarquee_View(const QRectF& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame.toRect());
    setAttribute(Qt::WA_StyledBackground);
    new platform::TapGestureRecognizer(this, [this](platform::GestureRecognizer&) { handleTap(); });
}

AnnmentVideoMarquee_View::~AnnmentVideoMarquee_View() {
    handleBack();
    // handleBack ends only the timer; a pass under way is driven separately and has to be stopped
    // as well.
    if (pass_) pass_->stop();
}

qint64 AnnmentVideoMarquee_View::passMs(const QString& title) {
    // A title of 8 characters takes 12000 ms. From 20 characters on the limit of 30 seconds holds,
    // so longer titles move faster.
    return qint64(std::min(double(title.size()) * kSecondsPerCharacter, kLongestPassSeconds) * 1000.0);
}

void AnnmentVideoMarquee_View::setAnnModel(const AnnouncementModel& model) {
    annModel_ = model;
    otherEnters_ = CD_Org_Ann_OtherEnterManager::getModelsByIds(model.advertisementIds);
    index_ = 0;
    // A second call starts over: one container and one timer, never two.
    handleBack();
    if (pass_) pass_->stop();
    pass_.reset();
    // Cleared by hand because a pass cut short would otherwise leave the flag set and tick would
    // never start another.
    isBegin_ = false;
    // Deleting the container also deletes the title and glyph, its children, so both pointers are
    // stale until they are assigned again below.
    delete sview_;
    sview_ = new QWidget(this);
    sview_->show();
    const QColor ink = PNString::color(PNColor::c()->pn_common());
    contentLb_ = PNEmotionView::emotionViewWithText(QString(), PNFont::font().pn_small(), 10000, 1, sview_);
    contentLb_->setTextColor(ink);
    // Title and glyph let touches through, so that the tap recognizer on the band receives them.
    contentLb_->setAttribute(Qt::WA_TransparentForMouseEvents);
    linkGlyph_ = new QLabel(sview_);
    linkGlyph_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Leaves the first title just beyond the right edge, out of sight until the first tick.
    layoutEntry(index_);
    timer_ = platform::Timer::schedule(kTickMs, true, platform::guard(this, [this] {
        tick();
    }));
}

void AnnmentVideoMarquee_View::handleBack() {
    if (timer_ && timer_->isValid()) timer_->invalidate();
}

void AnnmentVideoMarquee_View::layoutEntry(qint64 index) {
    if (!sview_) return;
    // An index outside the list, as with no advertisements, gives no entry: the title is empty and
    // the glyph hidden.
    const auto entry = index >= 0 && index < otherEnters_.size() ? otherEnters_[qsizetype(index)] : nullptr;
    const QString title = entry ? entry->title() : QString();
    contentLb_->setText(title);
    contentLb_->sizeToFit();
    const int h = contentLb_->height();
    int left = 0;
    const bool linked = entry && !entry->target_url().isEmpty();
    linkGlyph_->setVisible(linked);
    if (linked) {
        linkGlyph_->setPixmap(QPixmap::fromImage(PNIcon::imageWithCode(kMarqueeLinkGlyph, PNString::color(PNColor::c()->pn_common()), h)));
        linkGlyph_->setGeometry(0, 0, h, h);
        left = h;
    }
    contentLb_->move(left, 0);
    // The container is cut to the end of the title because tick takes its width as the distance to
    // travel past the left edge.
    sview_->resize(contentLb_->geometry().right() + 1, h);
    sview_->move(width(), (height() - h) / 2);
}

void AnnmentVideoMarquee_View::tick() {
    // Ticks during a pass are ignored, so the next title starts at the first tick after the pass
    // ends rather than immediately.
    if (isBegin_ || otherEnters_.isEmpty()) return;
    isBegin_ = true;
    layoutEntry(index_);
    const QString title = otherEnters_[qsizetype(index_)]->title();
    const int startX = sview_->x();
    // In a band 320 wide, a container 100 wide moves from 320 to -100 and so leaves completely.
    const int endX = -sview_->width();  // its centre at minus half its width
    QPointer<QWidget> box = sview_;
    pass_ = platform::Animation::start(
        sview_, int(passMs(title)),
        [box, startX, endX](double t) {
            if (box) box->move(int(startX + (endX - startX) * t), box->y());
        },
        platform::guard(this, [this] {
            // After the last title the index returns to 0; the lower bound of 1 keeps the
            // remainder defined for an empty list.
            index_ = (index_ + 1) % std::max<qint64>(1, otherEnters_.size());
            isBegin_ = false;
        }),
        platform::Animation::Curve::Linear);
}

void AnnmentVideoMarquee_View::handleTap() {
    if (index_ < 0 || index_ >= otherEnters_.size()) return;
    AnnmentVideoTopic_View::openEntry(otherEnters_[qsizetype(index_)]);
}
