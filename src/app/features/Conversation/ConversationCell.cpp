#include "ConversationCell.h"

#include <QtWidgets/QLabel>

#include "uikit/PNFrameTransform.h"
#include "foundation/PNStringExtension.h"
#include "foundation/PNUserDefaults.h"
#include "basescreens/ShareMethods.h"
#include "features/Conversation/ConversationImages.h"
#include "features/Conversation/ConversationRows.h"
#include "uikit/HomeNumberBadgeView.h"
#include "stores/CD_Organization.h"
#include "stores/CD_OrganizationManager.h"
#include "stores/CD_User_Protocol.h"
#include "client/GetData/GetData.h"
#include "foundation/PNEmotionHelper.h"
#include "uikit/AgeingTime.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/Json.h"
#include "ui/LabelElision.h"

namespace {

constexpr QRectF kConversationAvatarFrame(15, 8, 42, 42);
constexpr QRectF kConversationBadgeFrame(35, 0, 30, 20);
constexpr double kConversationAvatarLeft = 15;
constexpr double kConversationNameGap = 10;
constexpr double kConversationTimeRight = 10;
constexpr double kConversationNameTimeGap = 2;
// The badge grows past the size its count needs by these amounts.
constexpr double kConversationBadgeExtraWidth = 2;
constexpr double kConversationBadgeExtraHeight = 3;
constexpr int kConversationCallNoticeTypes[] = {34, 35};
constexpr double kServiceTagFontSize = 8;
const QString kServiceTagColour = QStringLiteral("6ed25f");

QLabel* conversationPlainLabel(QWidget* parent, const QFont& font, const QString& colourHex,
                               Qt::Alignment align) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(align | Qt::AlignVCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, PNString::color(colourHex));
    label->setPalette(pal);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    platform::elideWhenLong(label);
    return label;
}

// A message text as a preview shows it: its markup read (faces as their words, links as their
// names, mentions as "@name"), on one line.
QString conversationPreviewText(const QString& text) {
    const PNMarkup::Result parsed = PNMarkup::parse(text, PNMarkup::Options{true, false});
    QString shown = parsed.shown;
    for (auto it = parsed.faces.crbegin(); it != parsed.faces.crend(); ++it) shown.replace(it->position, 1, it->word);
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return shown;
}

// Sizes a one-line label to its whole text.
void conversationFitLabel(QLabel* label) {
    const QSize hint = label->fontMetrics().size(Qt::TextSingleLine, label->text());
    label->resize(hint.width() + 1, std::max(hint.height(), label->fontMetrics().height()));
}

}  // namespace

ConversationCell::ConversationCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(style, reuseIdentifier, parent) {
    ConversationImages::registerDrawnImages();
    const auto theme = PNColor::c();
    QWidget* content = contentView();

    avatarView_ = new PNAvatarView(kConversationAvatarFrame, content);

    badgeView_ = new HomeNumberBadgeView(content);
    PNView::setFrame(badgeView_, kConversationBadgeFrame);
    badgeView_->setFillColor(QColor(255, 106, 57));
    badgeView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badgeView_->hide();

    nameLabel_ = conversationPlainLabel(content, PNFont::font().pn_middle(), theme->pn_cell_title(),
                                        Qt::AlignLeft);

    // The last message as one line of plain text: faces by their words, links by their names,
    // nothing to tap, shortened with "…" when long.
    emotionLbl_ = conversationPlainLabel(content, PNFont::font().pn_small(), theme->pn_cell_desc(), Qt::AlignLeft);

    timeLbl_ = conversationPlainLabel(content, PNFont::font().pn_smallest(), theme->pn_cell_desc(),
                                      Qt::AlignRight);
    // The badge lies over the avatar's corner.
    badgeView_->raise();
    AgeingTime::follow(this, [this] {
        const QString before = timeLbl_->text();
        showTime();
        if (timeLbl_->text() != before) layoutCell();
    });
}

double ConversationCell::badgeFontSize(qint64 count) {
    if (count <= 9) return 10;
    if (count <= 99) return 9;
    return 7;
}

PNEnterInfo ConversationCell::enterInfoFromReserved(const QString& reserved) {
    const auto parsed = platform::Json::parseObject(reserved.toUtf8());
    return parsed ? PNEnterInfo(*parsed) : PNEnterInfo();
}

QWidget* ConversationCell::serviceTag() const {
    for (QObject* child : avatarView_->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->property("tag").toInt() == kServiceTagTag) return w;
    }
    return nullptr;
}

bool ConversationCell::qualifiesForServiceTag() const {
    // Cheap checks first: the expert look-up may ask the server about a person not stored.
    if (messageModel_.opt_id == GetData::data().myUid()) return false;
    const quint64 type = enterInfo_.enterType();
    if (type != PNEnterInfo::ZeltaOrganization && type != PNEnterInfo::ZeltaVoice) return false;
    if (PNUserDefaults::boolForKey(QStringLiteral("zelta_voice_disable_tag"), false)) return false;
    if (!PNUserDefaults::boolForKey(QStringLiteral("kEnabledZeltaVoice"), false)) return false;
    return ShareMethods::checkZeltaUserLevel(messageModel_.opt_id) != 0;
}

void ConversationCell::setMessageModel(const MessageModel_New& row) {
    messageModel_ = row;
    reloadAvatar();
    reloadStatus();
    if (QWidget* tag = serviceTag()) delete tag;

    if (row.categoryId == ConversationRows::kUser && !ConversationRows::isCallLog(row)) {
        enterInfo_ = enterInfoFromReserved(row.reserved);
        if (qualifiesForServiceTag()) {
            auto* tag = new QLabel(kServiceTagTitle, avatarView_);
            tag->setProperty("tag", kServiceTagTag);
            tag->setTextFormat(Qt::PlainText);
            tag->setAlignment(Qt::AlignCenter);
            tag->setFont(PNFont::fontWithSize(kServiceTagFontSize));
            tag->setAutoFillBackground(true);
            QPalette pal = tag->palette();
            pal.setColor(QPalette::Window, PNString::color(kServiceTagColour));
            pal.setColor(QPalette::WindowText, Qt::white);
            tag->setPalette(pal);
            tag->setAttribute(Qt::WA_TransparentForMouseEvents);
            const double w = PNView::width(avatarView_), h = PNView::height(avatarView_);
            PNView::setFrame(tag, QRectF(0, h * 3 / 4, w, h / 4));
            tag->show();
        }
    }

    nameLabel_->setText(row.title);
    emotionLbl_->setText(conversationPreviewText(row.content.trimmed()));
    conversationFitLabel(emotionLbl_);

    if (row.categoryId == ConversationRows::kTagMap) messageModel_.unreadCount = 0;
    showTime();
    // Sizing the badge lays the cell out with it.
    resizeBadgeViewFrame();
}

void ConversationCell::showTime() {
    timeLbl_->setText(messageModel_.categoryId == ConversationRows::kTagMap
                          ? QString()
                          : ShareMethods::intervalSinceNow(messageModel_.time / 1000));
}


void ConversationCell::reloadAvatar() {
    avatarView_->setAvatarImage(QImage());
    if (ConversationRows::isOrganizationFamily(messageModel_.categoryId)) {
        if (const auto org = CD_OrganizationManager::getOrganizationByOrgId(messageModel_.opt_id)) {
            avatarView_->setAvatarImage(org->org_avatar_local_image());
            avatarView_->setAvatarPath(org->org_avatar_breviary_img_url());
            return;
        }
        // An organisation not stored yet shows the picture its row carries.
    }
    avatarView_->setAvatarPath(messageModel_.image_url);
}

void ConversationCell::reloadStatus() {
    avatarView_->setOnline(true);
    for (int type : kConversationCallNoticeTypes)
        if (messageModel_.type == type) return;
    if (messageModel_.categoryId != ConversationRows::kUser) return;
    const auto user = GetData::getUserInfoFromDBBy(messageModel_.opt_id);
    avatarView_->setOnline(user && user->online());
}

void ConversationCell::resizeBadgeViewFrame() {
    const qint64 count = messageModel_.unreadCount;
    badgeView_->setValue(QString::number(count));
    badgeView_->setFontSize(badgeFontSize(count));
    const QSize need = badgeView_->badgeSize();
    PNView::setSize(badgeView_, QSizeF(need.width() + kConversationBadgeExtraWidth,
                                       need.height() + kConversationBadgeExtraHeight));
    badgeView_->setVisible(count != 0);
    layoutCell();
}

void ConversationCell::resizeEvent(QResizeEvent* e) {
    UITableViewCellEx::resizeEvent(e);
    layoutCell();
}

void ConversationCell::layoutCell() {
    QWidget* content = contentView();
    const double cellWidth = PNView::width(content), cellHeight = PNView::height(content);
    conversationFitLabel(nameLabel_);
    conversationFitLabel(timeLbl_);
    PNView::setPosition_0_m(avatarView_, QPointF(kConversationAvatarLeft, cellHeight / 2));
    const double avatarRight = PNView::rightSide(avatarView_), avatarTop = PNView::topSide(avatarView_);
    PNView::setCenter(badgeView_, QPointF(avatarRight - 2, avatarTop));
    PNView::setPosition_0_0(nameLabel_, QPointF(avatarRight + kConversationNameGap, avatarTop));
    PNView::setPosition_1_0(timeLbl_, QPointF(cellWidth - kConversationTimeRight, avatarTop));
    const double left = PNView::leftSide(nameLabel_);
    PNView::setWidth(nameLabel_, std::max(0.0, PNView::leftSide(timeLbl_) - kConversationNameTimeGap - left));
    PNView::setWidth(emotionLbl_, std::max(0.0, PNView::rightSide(timeLbl_) - left));
    PNView::setPosition_0_1(emotionLbl_, QPointF(left, PNView::bottomSide(avatarView_)));
}
