/*
 * Runs the chat screen of one discussion group on top of the base chat screen, which holds the
 * bubbles and the input bar. Opening it sets the title, lays a bar of tag chips over the top, asks
 * for the newest page and then listens for pushed messages. Pages, pushed messages and sent ones
 * all end in the base's addMessage or addMessages, while fetching and sending go through
 * GroupChatSeams. The work hangs on discussionModel_, which must be set before the view loads:
 * without it there is no tag bar, no request and no observer.
 */
#include "DiscussionChat_ViewController.h"

#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNStringExtension.h"
#include "GroupChatRules.h"
#include "basescreens/GroupChatSeams.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "foundation/PNColor.h"
#include "foundation/NotificationCenter.h"

namespace {
// A sum of three bits, 512 + 256 + 2, one for each hidden button.
constexpr int kDiscussionHideMask = 770;  // call, file and vote
}

DiscussionChat_ViewController::DiscussionChat_ViewController(QObject* parent)
    : BaseChat_ViewController(parent) {}

DiscussionChat_ViewController::~DiscussionChat_ViewController() {
    // The observer's lambda holds a bare this, so it must not outlive the screen.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void DiscussionChat_ViewController::viewDidLoad() {
    BaseChat_ViewController::viewDidLoad();
    const auto seams = GroupChatSeams::current();
    const QString word = discussionModel_ ? seams.discussionTagWord(*discussionModel_) : QString();
    // Without a model the title is worked out from tag type 0 and an empty word.
    setTitle(GroupChatRules::discussionTitle(bool(discussionModel_),
                                             discussionModel_ ? discussionModel_->tagType : 0, word));
    if (messageToolbar()) messageToolbar()->setHideButtonType(kDiscussionHideMask);
    attachRightDetailButtonWithTarget(platform::guard(this, [this] {
        if (discussionModel_) {
            GroupChatSeams::current().openDiscussionDetail(*discussionModel_,
                                                           title() + QStringLiteral("详情"));
        }
    }));
    // Comes before the first page, so the message view already has its reduced height when that
    // page scrolls to the bottom.
    buildTagBar();
    if (!discussionModel_) return;
    requestPage(true);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kPushedNotice, [this](const platform::Notification& n) {
            // A notice carrying another type gives a null pointer here and is dropped by the check
            // below.
            const auto message = n.object.value<NewMessagePtr>();
            // The notice names no group: a message of another group is not shown here.
            if (!message || !discussionModel_ || message->u_org_qun_Id != discussionModel_->strDGId) {
                return;
            }
            addMessage(message, false);
            scrollToBottomWithAnimated(true);
        });
}

// The city label is a direct QLabel child of the bar too, so the object name is what tells the
// chips apart. Empty when no bar was built.
QList<QLabel*> DiscussionChat_ViewController::tagChips() const {
    QList<QLabel*> chips;
    if (!tagBar_) return chips;
    for (QLabel* l : tagBar_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (l->objectName() == QLatin1String("tagChip")) chips.append(l);
    }
    return chips;
}

// With no tags nothing is built and the message view keeps its full height.
void DiscussionChat_ViewController::buildTagBar() {
    if (!discussionModel_ || discussionModel_->arrTagNames.isEmpty()) return;
    const double width = viewWidth();
    tagBar_ = new QWidget(view());
    tagBar_->setAutoFillBackground(true);
    QPalette pal = tagBar_->palette();
    pal.setColor(QPalette::Window, QColor(247, 247, 247));
    tagBar_->setPalette(pal);

    auto* city = new QLabel(discussionModel_->strCityName + QStringLiteral(": "), tagBar_);
    city->setTextFormat(Qt::PlainText);
    QFont cityFont = city->font();
    cityFont.setPixelSize(14);
    city->setFont(cityFont);
    city->setStyleSheet(QStringLiteral("color: rgb(105,105,105); background: transparent;"));
    city->adjustSize();

    QFont chipFont = city->font();
    chipFont.setPixelSize(12);
    const QFontMetrics fm(chipFont);
    QList<qreal> widths;
    for (const QString& name : discussionModel_->arrTagNames) {
        // Text width plus 16, but at least 40: a 20 pixel name gives 36 and is widened to 40, a 30
        // pixel one gives 46.
        widths.append(qMax(40, fm.horizontalAdvance(name) + 16));
    }
    // The chips start after the city label and its margin of 5. Chip i of the result is paired
    // with tag name i below, so the order must stay the same.
    const auto layout = GroupChatRules::layoutChips(5 + city->width(), widths, width);
    const QString chipColor = PNColor::c()->pn_common();
    for (int i = 0; i < layout.chips.size(); ++i) {
        auto* chip = new QLabel(discussionModel_->arrTagNames[i], tagBar_);
        chip->setObjectName(QStringLiteral("tagChip"));
        chip->setTextFormat(Qt::PlainText);
        chip->setFont(chipFont);
        chip->setAlignment(Qt::AlignCenter);
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        chip->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 9px;").arg(PNString::color(chipColor).name()));
        chip->setGeometry(layout.chips[i].toRect());
    }
    const int barHeight = int(layout.barHeight);
    city->move(5, (barHeight - city->height()) / 2);
    tagBar_->setGeometry(0, 0, int(width), barHeight);
    auto* line = new QWidget(tagBar_);
    line->setStyleSheet(QStringLiteral("background: rgb(179,179,179);"));
    // The line takes the bar's last pixel row; one pixel lower it would be clipped by its parent.
    line->setGeometry(0, barHeight - 1, int(width), 1);
    // A child added to a parent that is already visible stays hidden until shown.
    tagBar_->show();
    // The message view gives up the bar's height: a view 600 high with a bar of 40 leaves 560.
    modifyMessageViewHeight(float(viewHeight() - barHeight));
}

void DiscussionChat_ViewController::requestPage(bool first) {
    if (!discussionModel_) return;
    // A copy for the reply, so the group marked as read is the one that was asked about.
    const DiscussionModel group = *discussionModel_;
    // An older page goes on from the oldest message shown (of one time, the smallest id, as
    // the pages order them): counting what is shown would repeat or skip messages once new
    // ones came in between the pages.
    MessagePtr oldest;
    if (!first) {
        for (const MsgBubbleDataPtr& bubble : messageData()) {
            const MessagePtr m = bubble ? bubble->nowMessage() : nullptr;
            // Does not rely on the order of the bubbles. With times 100, 100 and 120 and ids 7, 5
            // and 3, the message with id 5 is chosen.
            if (m && (!oldest || m->msgTimestamp < oldest->msgTimestamp ||
                      (m->msgTimestamp == oldest->msgTimestamp && m->messageId < oldest->messageId)))
                oldest = m;
        }
    }
    GroupChatSeams::current().getDiscussionMessages(
        group, oldest, kPageSize,
        platform::guard(this, [this, first, group](const QList<NewMessagePtr>& report) {
            QList<MessagePtr> messages;
            for (const auto& m : report) messages.append(m);
            if (first) {
                // Passes false even for a short first page; the end of the history is only settled
                // by a later request for older messages.
                addMessages(messages, false);
                scrollToBottomWithAnimated(false);
                GroupChatSeams::current().setAllDiscussMsgReaded(group);
            } else {
                // A short report, a failed one included, means nothing older is left.
                addMessages(messages, messages.size() < kPageSize);
            }
        }));
}

void DiscussionChat_ViewController::loadMoreData() { requestPage(false); }

// The message appears once the reply brings it, not at the tap. A null reply adds nothing and
// leaves the bar's text in place.
void DiscussionChat_ViewController::send(int kind, const QString& textFileOrUrl,
                                         const QString& description) {
    if (!discussionModel_) return;
    GroupChatSeams::current().sendDiscussionMessage(
        *discussionModel_, GroupChatSeams::DiscussionSend(kind), textFileOrUrl, description,
        platform::guard(this, [this](const NewMessagePtr& shown) {
            if (!shown) return;
            addMessage(shown, false);
            scrollToBottomWithAnimated(true);
            if (messageToolbar()) messageToolbar()->setText(QString());
        }));
}

void DiscussionChat_ViewController::sendTextWithContent(const QString& text) {
    // Stops only text of zero length; blanks alone still go out.
    if (text.isEmpty()) return;
    send(int(GroupChatSeams::DiscussionSend::Text), text, QString());
}

void DiscussionChat_ViewController::sendImageWithFileName(const QString& fileName,
                                                          const QString& description) {
    send(int(GroupChatSeams::DiscussionSend::Picture), fileName, description);
}

void DiscussionChat_ViewController::sendAudioWithFileName(const QString& fileName,
                                                          const QString& description) {
    send(int(GroupChatSeams::DiscussionSend::Voice), fileName, description);
}

// The name travels in the same argument as text and other file names, and the kind tells them
// apart.
void DiscussionChat_ViewController::sendVideoWithVideoName(const QString& videoName,
                                                           const QString& description) {
    send(int(GroupChatSeams::DiscussionSend::Video), videoName, description);
}
