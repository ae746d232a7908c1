#include "features/Announcement/AnnouncementList_Cell.h"

#include <QtCore/QDateTime>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/ShareMethodsCore.h"
#include "features/Announcement/AnnListCellView.h"
#include "features/Announcement/AnnouncementContentParts.h"
#include "features/Announcement/AnnouncementImages.h"
#include "features/Announcement/AnnouncementListRules.h"
#include "features/Announcement/AnnouncementList_FileView.h"
#include "features/Announcement/AnnouncementScreenSeams.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "client/NoticeManager/UnreadCode.h"
#include "client/NoticeManager/UnreadObj.h"
#include "stores/AnnouncementModel.h"
#include "stores/CD_Score.h"
#include "stores/CD_ScoreManager.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "stores/CD_Vote.h"
#include "stores/CD_VoteManager.h"
#include "client/GetData/GetData.h"
#include "client/GetData/PNEnterInfo.h"
#include "features/InputBar/PNEmotionView.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNAvatarView.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "ui/Button.h"
#include "ui/Gesture.h"
#include "ui/Images.h"
#include "ui/Window.h"
#include "features/Chat/ChatBubbleImages.h"

namespace {

constexpr double kCellCardX = 20;
constexpr double kCellCardY = 10;
constexpr double kCellAvatar = 38;
constexpr double kCellGap = 10;
constexpr double kCellTextX = 15;
constexpr double kCellCounterHeight = 16;
constexpr double kCellCompactScreen = 568;

QColor cellHex(const QString& hex) { return PNString::color(hex); }

QLabel* cellLabel(QWidget* parent, const QFont& font, const QString& hex) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, cellHex(hex));
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// The theme's fonts are sized in pixels or points: stepped by the font's own size either way.
QFont cellFontPlus(const QFont& f, double delta) {
    return PNFontExtension::withPointSize(f, PNFontExtension::pointSize(f) + delta);
}

// A one-line label sized to its text, no wider than `maxWidth` (measured by the font, not the
// label's size hint: cards make many of them).
void cellFitLabel(QLabel* l, const QString& text, double maxWidth) {
    const QFontMetricsF fm(l->font());
    const int height = int(std::ceil(fm.height()));
    const int width = int(std::ceil(fm.horizontalAdvance(text))) + 1;
    if (maxWidth >= 0 && width > maxWidth) {
        l->setText(QFontMetrics(l->font()).elidedText(text, Qt::ElideRight, int(maxWidth)));
        l->resize(int(maxWidth), height);
        return;
    }
    l->setText(text);
    l->resize(width, height);
}

platform::Button* cellActionButton(const QString& title, QSizeF size, QWidget* parent) {
    auto* b = new platform::Button(parent);
    b->setTitle(title);
    b->setTitleColor(cellHex(PNColor::c()->pn_common()));
    b->setTitleFont(PNFont::font().pn_small());
    b->setCornerRadius(3);
    b->setBorder(1, cellHex(PNColor::c()->pn_text_gray0()));
    b->setBackgroundImage(platform::Images::withColor(Qt::white));
    b->setBackgroundImage(platform::Images::withColor(cellHex(PNColor::c()->pn_cell_bg_p())),
                          platform::ControlStateFlag::Highlighted);
    b->resize(size.toSize());
    b->hide();
    return b;
}

}  // namespace

AnnouncementList_Cell::AnnouncementList_Cell(const QString& reuseIdentifier, double width, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    AnnouncementImages::registerImages();
    width_ = width > 0 ? width : platform::ScreenMetrics::applicationFrame().width();
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(SelectionStyle::None);
    resize(int(width_), 0);

    QWidget* host = contentView();
    view_ = new AnnListCellView(host);
    view_->setGeometry(QRectF(kCellCardX, kCellCardY, cardWidth(), 0).toRect());
    view_->touchEndEvent = platform::guard(this, [this](AnnListCellView*) {
        handleCardTap();
    });
    new platform::LongPressGestureRecognizer(view_, platform::guard(this, [this](platform::GestureRecognizer& g) {
        if (g.state() == platform::GestureRecognizer::State::Began && longPressEvent)
            longPressEvent(this);
    }));

    avatarView_ = new PNAvatarViewEx(QRectF(5, 5, kCellAvatar, kCellAvatar), view_);
    avatarView_->setForceOnline(true);
    avatarView_->setOnline(true);

    nameLbl_ = cellLabel(view_, PNFont::font().pn_small(), PNColor::c()->pn_text_gray1());
    nameLbl_->setObjectName(QStringLiteral("nameLbl"));
    onameLbl_ = cellLabel(view_, PNFont::font().pn_smallest(), PNColor::c()->pn_text_gray0());
    onameLbl_->setObjectName(QStringLiteral("onameLbl"));
    nameIconView_ = new QWidget(view_);
    nameIconView_->setAttribute(Qt::WA_TransparentForMouseEvents);

    arrowView_ = AnnouncementContentParts::glyph(view_, QString(QChar(0xE821)), PNColor::c()->pn_text_gray0(), 14);
    arrowView_->move(int(cardWidth() - 15 - arrowView_->width()), int(5 + kCellAvatar / 2 - arrowView_->height() / 2.0));

    lineView_ = new QWidget(view_);
    lineView_->setObjectName(QStringLiteral("lineView"));
    lineView_->setAutoFillBackground(true);
    QPalette pal = lineView_->palette();
    pal.setColor(QPalette::Window, cellHex(PNColor::c()->pn_cell_line()));
    lineView_->setPalette(pal);
    lineView_->setGeometry(QRectF(5, 5 + kCellAvatar + kCellGap, cardWidth() - 10, 1).toRect());

    timeLbl_ = cellLabel(view_, cellFontPlus(PNFont::font().pn_smallest(), -1), PNColor::c()->pn_text_gray0());
    timeLbl_->setObjectName(QStringLiteral("timeLbl"));
    bottomIconView_ = new QWidget(view_);
    bottomIconView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    bottomIconView_->resize(0, int(kCellCounterHeight));

    readBtn_ = cellActionButton(QStringLiteral("标为已读"), {64, 29}, view_);
    readBtn_->setObjectName(QStringLiteral("readBtn"));
    readBtn_->onTouchUpInside(platform::guard(this, [this] {
        _handleMarkReadEvent();
    }));

    cview_ = new QWidget(view_);
    cview_->setObjectName(QStringLiteral("cview"));
}

AnnouncementList_Cell::~AnnouncementList_Cell() = default;

platform::Button* AnnouncementList_Cell::failedBtn() const { return failedBtn_; }
QLabel* AnnouncementList_Cell::readView() const { return readView_; }

double AnnouncementList_Cell::cardWidth() const { return width_ - 2 * kCellCardX; }

void AnnouncementList_Cell::setAnnModel(const std::shared_ptr<AnnouncementModel>& record) {
    if (record == annModel_) return;
    annModel_ = record;
    if (annModel_) _reloadAnnouncementCell();
}

void AnnouncementList_Cell::reportLoaded() {
    if (needReloadEvent) needReloadEvent(this);
}

double AnnouncementList_Cell::pictureLimit(double normal, double compactBase) const {
    const QRect screen = platform::ScreenMetrics::applicationFrame();
    const bool smallPhone = std::max(screen.width(), screen.height()) < kCellCompactScreen;
    return hiddenCommentCount_ && smallPhone ? 0.55 * compactBase : normal;
}

void AnnouncementList_Cell::_reloadAnnouncementCell() {
    AnnouncementModel& m = *annModel_;
    AnnouncementListRules::normaliseKind(m);
    _buildHeaderView();
    const double top = lineView_->geometry().bottom() + 1;
    double cardHeight = top;
    for (QWidget* child : cview_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    cview_->setGeometry(QRectF(0, top, cardWidth(), 0).toRect());
    const double contentHeight = loadContent();
    cview_->resize(int(cardWidth()), int(std::ceil(contentHeight)));
    cview_->show();
    cardHeight = top + contentHeight;
    _loadBottomView(cardHeight);
    cardHeight += 10;
    view_->resize(int(cardWidth()), int(std::ceil(cardHeight)));
    resize(int(width_), int(std::ceil(kCellCardY + cardHeight + 15)));
}

void AnnouncementList_Cell::_buildHeaderView() {
    const AnnouncementModel& m = *annModel_;
    avatarView_->setUid(m.user_id);
    avatarView_->setEnterInfo(std::make_shared<PNEnterInfo>(PNEnterInfo::Organization, m.to_org_id));

    for (QWidget* child : nameIconView_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
    double rowWidth = 0;
    double rowHeight = 0;
    QList<QLabel*> marks;
    for (const QString& name : AnnouncementListRules::headerMarks(m)) {
        const QPixmap image = platform::Images::named(name);
        auto* mark = new QLabel(nameIconView_);
        mark->setPixmap(image);
        const QSizeF size = image.deviceIndependentSize();
        mark->setGeometry(QRectF(rowWidth + (marks.isEmpty() ? 0 : 2), 0, size.width(), size.height()).toRect());
        rowWidth = mark->geometry().right() + 1;
        rowHeight = std::max(rowHeight, size.height());
        marks << mark;
        mark->show();
    }
    for (QLabel* mark : marks) mark->move(mark->x(), int((rowHeight - mark->height()) / 2));
    nameIconView_->resize(int(rowWidth), int(rowHeight));

    const double nameLeft = 5 + kCellAvatar + 5;
    const double maxWidth = std::max(0.0, arrowView_->x() - (5 + kCellAvatar) - rowWidth - 10);
    cellFitLabel(nameLbl_, m.user_text, maxWidth);
    nameLbl_->move(int(nameLeft), 5);
    cellFitLabel(onameLbl_, m.org_text, maxWidth);
    onameLbl_->move(int(nameLeft), int(5 + kCellAvatar - onameLbl_->height()));
    nameIconView_->move(nameLbl_->geometry().right() + 1 + 4,
                        int(nameLbl_->geometry().center().y() + 0.5 - rowHeight / 2));

    // The state mark: the resend button of a failed announcement, else the expiry or read mark.
    if (failedBtn_) failedBtn_->deleteLater();
    if (readView_) readView_->deleteLater();
    failedBtn_ = nullptr;
    readView_ = nullptr;
    switch (AnnouncementListRules::stateMark(m)) {
    case AnnouncementListRules::StateMark::Failed: {
        failedBtn_ = new platform::Button(view_);
        failedBtn_->setObjectName(QStringLiteral("failedBtn"));
        failedBtn_->setImage(ChatBubbleImages::pixmap(QStringLiteral("send_failed.png")));
        failedBtn_->setGeometry(QRectF(cardWidth() - 10 - 24, 5 + kCellAvatar / 2 - 12, 24, 24).toRect());
        failedBtn_->onTouchUpInside(platform::guard(this, [this] {
            _handleFailedEvent();
        }));
        failedBtn_->show();
        break;
    }
    case AnnouncementListRules::StateMark::Overdue:
    case AnnouncementListRules::StateMark::Read: {
        const bool overdue = AnnouncementListRules::stateMark(m) == AnnouncementListRules::StateMark::Overdue;
        const QPixmap image = platform::Images::named(overdue ? QStringLiteral("ann_overdue.png")
                                                              : QStringLiteral("ann_read.png"));
        const QSizeF size = overdue ? image.deviceIndependentSize() : QSizeF(60, 43);
        readView_ = new QLabel(view_);
        readView_->setObjectName(overdue ? QStringLiteral("overdueMark") : QStringLiteral("readMark"));
        readView_->setScaledContents(true);
        readView_->setPixmap(image);
        readView_->setAttribute(Qt::WA_TransparentForMouseEvents);
        readView_->setGeometry(QRectF(cardWidth() - size.width(), 0, size.width(), size.height()).toRect());
        readView_->show();
        break;
    }
    case AnnouncementListRules::StateMark::None:
        break;
    }
}

double AnnouncementList_Cell::loadContent() {
    const AnnouncementModel& m = *annModel_;
    using K = AnnouncementModel::Kind;
    const double cw = cardWidth();
    const double textWidth = cw - 30;
    const QFont middle = PNFont::font().pn_middle();
    const QColor bodyColour = AnnouncementContentParts::colourOf(m.description_color, PNColor::c()->pn_text_gray1());
    double h = 0;
    const auto place = [&h](QWidget* w, double x) {
        w->move(int(x), int(h + kCellGap));
        h = w->geometry().bottom() + 1;
    };
    const auto centred = [&](QWidget* w) { place(w, (cw - w->width()) / 2); };
    const auto title = [&] {
        if (m.org_notice_board_title.isEmpty()) return;
        auto* t = AnnouncementContentParts::text(cview_, m.org_notice_board_title, cellFontPlus(middle, 2), textWidth,
                                                 omitMode_ ? 2 : 0,
                                                 AnnouncementContentParts::colourOf(m.title_color, PNColor::c()->pn_text_black()));
        t->setObjectName(QStringLiteral("titleView"));
        place(t, kCellTextX);
    };
    const auto description = [&] {
        if (m.description_content.isEmpty()) return;
        auto* d = AnnouncementContentParts::text(cview_, m.description_content, middle, textWidth, omitMode_ ? 2 : 0,
                                                 bodyColour);
        d->setObjectName(QStringLiteral("descriptionView"));
        place(d, kCellTextX);
    };
    const auto loaded = platform::guard(this, [this] {
        reportLoaded();
    });
    switch (m.type) {
    case K::kText:
    case K::kSms: {
        title();
        auto* body = AnnouncementContentParts::text(cview_, m.org_notice_board_content, middle, textWidth, 4, bodyColour);
        body->setObjectName(QStringLiteral("bodyView"));
        place(body, kCellTextX);
        break;
    }
    case K::kPicture: {
        title();
        auto* pic = AnnouncementContentParts::picture(cview_, m.breviary_img_url, m.original_img_url,
                                                      pictureLimit(cw - 30, cw), AnnouncementListRules::kCardFit, loaded);
        pic->setObjectName(QStringLiteral("pictureView"));
        centred(pic);
        description();
        break;
    }
    case K::kVoice:
        title();
        centred(AnnouncementContentParts::voice(cview_, m.voice_url, m.audio_length));
        description();
        break;
    case K::kVideo:
        title();
        centred(AnnouncementContentParts::videoBox(cview_, m.top_pic_url, cw - 30, platform::guard(this, [this] {
            _handleVideoViewClick();
        })));
        description();
        break;
    case K::kFile: {
        title();
        auto* file = new AnnouncementList_FileView(annModel_, cw - 50, cview_);
        file->show();
        centred(file);
        description();
        break;
    }
    case K::kVote: {
        const auto vote = m.voteIds.isEmpty() ? nullptr : CD_VoteManager::getVoteByVoteId(m.voteIds.first());
        h = loadSummary(QString(QChar(0xE80B)), QStringLiteral("投票"), vote ? vote->vote_title() : QString(),
                        vote ? vote->vote_content() : QString(), vote ? vote->vote_top_pic_url() : QString());
        break;
    }
    case K::kSignUp: {
        const auto signUp = CD_SignUpManager::getSignUpBySignUpId(m.signup_id);
        h = loadSummary(QString(QChar(0xE886)), QStringLiteral("报名"), signUp ? signUp->signup_title() : QString(),
                        signUp ? signUp->signup_content() : QString(),
                        signUp ? signUp->signup_top_pic_url() : QString());
        break;
    }
    case K::kScore: {
        const auto score = CD_ScoreManager::getScoreByScoreId(m.score_id);
        h = loadSummary(QString(QChar(0xE803)), QStringLiteral("评分"), score ? score->score_title() : QString(),
                        score ? score->score_content() : QString(), score ? score->score_top_pic_url() : QString());
        break;
    }
    default:
        break;
    }
    return h;
}

double AnnouncementList_Cell::loadSummary(const QString& glyph, const QString& name, const QString& title,
                                          const QString& detail, const QString& imageUrl) {
    const double cw = cardWidth();
    const QFont middle = PNFont::font().pn_middle();
    QLabel* icon = AnnouncementContentParts::glyph(cview_, glyph, PNColor::c()->pn_common(), 50);
    icon->setObjectName(QStringLiteral("summaryGlyph"));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->move(int(cw - 5 - icon->width()), 10);
    icon->show();
    QLabel* nameLbl = cellLabel(cview_, middle, PNColor::c()->pn_common());
    nameLbl->setObjectName(QStringLiteral("summaryName"));
    cellFitLabel(nameLbl, name, -1);
    nameLbl->move(int(icon->geometry().center().x() + 0.5 - nameLbl->width() / 2.0), icon->geometry().bottom() + 1 + 5);
    nameLbl->show();

    const double textWidth = std::max(0.0, double(icon->x()) - 30);
    double h = 0;
    if (!title.isEmpty()) {
        auto* t = AnnouncementContentParts::text(cview_, title, cellFontPlus(middle, 2), textWidth, 2,
                                                 PNString::color(PNColor::c()->pn_text_black()));
        t->setObjectName(QStringLiteral("titleView"));
        t->move(int(kCellTextX), icon->y() + 2);
        h = t->geometry().bottom() + 1;
    }
    if (!imageUrl.isEmpty()) {
        auto* pic = AnnouncementContentParts::picture(cview_, imageUrl, imageUrl, pictureLimit(cw - 75, cw - 50),
                                                      AnnouncementListRules::kCardFit, platform::guard(this, [this] {
                                                          reportLoaded();
                                                      }));
        pic->setObjectName(QStringLiteral("topPictureView"));
        pic->move(int(cw / 2 - 20 - pic->width() / 2.0), int(h + 10));
        h = pic->geometry().bottom() + 1 + 10;
    }
    if (!detail.isEmpty()) {
        auto* d = AnnouncementContentParts::text(cview_, detail, middle, textWidth, 1,
                                                 PNString::color(PNColor::c()->pn_text_gray1()));
        d->setObjectName(QStringLiteral("detailView"));
        const double nameBottom = nameLbl->geometry().bottom() + 1;
        d->move(int(kCellTextX), int(imageUrl.isEmpty() ? nameBottom - d->height() : h));
        h = d->geometry().bottom() + 1;
    }
    const double nameBottom = nameLbl->geometry().bottom() + 1;
    h = std::max(h, nameBottom) + 5;
    if (nameBottom < h - 5) {
        icon->move(icon->x(), int((h - 5 - nameBottom) / 2));
        nameLbl->move(nameLbl->x(), icon->geometry().bottom() + 1 + 5);
    }
    return h;
}

void AnnouncementList_Cell::addBottomIcon(const QString& code, qint64 count) {
    const double x = bottomIconView_->width();
    QLabel* glyph = AnnouncementContentParts::glyph(bottomIconView_, code, PNColor::c()->pn_text_gray0(),
                                                    kCellCounterHeight);
    glyph->move(int(x), 0);
    glyph->show();
    QLabel* text = cellLabel(bottomIconView_, PNFont::font().pn_smallest(), PNColor::c()->pn_text_gray0());
    text->setObjectName(QStringLiteral("counter"));
    cellFitLabel(text, ShareMethodsCore::convert2BigNumber(count), -1);
    text->move(glyph->geometry().right() + 1 + 4, int((kCellCounterHeight - text->height()) / 2));
    text->show();
    bottomIconView_->resize(text->geometry().right() + 1 + 8, int(kCellCounterHeight));
}

void AnnouncementList_Cell::_loadBottomView(double& cardHeight) {
    const AnnouncementModel& m = *annModel_;
    const double H = cardHeight + 42;
    cardHeight = H;
    bottomIconView_->setVisible(!hiddenCommentCount_);
    for (QWidget* child : bottomIconView_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    bottomIconView_->resize(0, int(kCellCounterHeight));
    bottomIconView_->move(int(kCellTextX), int(H - 12 - kCellCounterHeight));

    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(m.org_notice_board_create_time));
    cellFitLabel(timeLbl_, at.toString(QStringLiteral("MM-dd HH:mm")), -1);
    timeLbl_->move(int(kCellTextX), int(H + 4 - timeLbl_->height()));
    timeLbl_->show();
    if (hiddenCommentCount_) return;

    addBottomIcon(QString(QChar(0xE80A)), m.eulogize_count);
    addBottomIcon(QString(QChar(0xE83D)), m.total_comment_number);
    addBottomIcon(QString(QChar(0xE889)), m.reply_user_count);
    if (const auto figure = AnnouncementListRules::storedPollFigure(m)) addBottomIcon(QString(figure->glyph), figure->count);
    bottomIconView_->show();

    // The user's own announcement (published or relayed by him) has nothing for him to mark.
    const bool own = !m.user_id.isEmpty() && m.user_id == GetData::data().myUid();
    const bool readShown = !m.isRead && !m.is_overdue && !own;
    readBtn_->setVisible(readShown);
    if (readShown) readBtn_->move(int(cardWidth() - 15 - readBtn_->width()), int(H - readBtn_->height()));
    const bool tuwenShown = !m.shorthand_panel_id.isEmpty();
    if (tuwenShown && !tuwenBtn_) {
        // Made on first use: most announcements carry no live notes.
        tuwenBtn_ = cellActionButton(QStringLiteral("图文"), {40, 29}, view_);
        tuwenBtn_->setObjectName(QStringLiteral("tuwenBtn"));
        tuwenBtn_->onTouchUpInside(platform::guard(this, [this] {
            _handleTuwenEvent();
        }));
    }
    if (tuwenBtn_) tuwenBtn_->setVisible(tuwenShown);
    if (tuwenShown) {
        const double right = readShown ? readBtn_->x() - 10 : cardWidth() - 15;
        tuwenBtn_->move(int(right - tuwenBtn_->width()), int(H - tuwenBtn_->height()));
    }
}

void AnnouncementList_Cell::handleCardTap() {
    if (!annModel_) return;
    if (!forceVaildTouch_ && annModel_->status == AnnouncementModel::kFailed) return;
    if (touchUpCallback) touchUpCallback(this);
}

void AnnouncementList_Cell::_handleFailedEvent() {
    if (!annModel_) return;
    AlertView_Alert* alert = AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"),
                                                                    QStringLiteral("确认重发该消息?"));
    if (!alert) return;
    const QString id = annModel_->org_notice_board_id;
    const QString orgId = annModel_->to_org_id;
    alert->setConfirmHandler(
        [this, id, orgId] {
            AnnouncementManager::shareInstance().addAgainAnnouncementById(id, orgId);
        },
        this);
}

void AnnouncementList_Cell::_handleMarkReadEvent() {
    if (!annModel_) return;
    AnnouncementModel::setAnnouncementReadedWithCallback(annModel_, platform::guard(this, [this](std::shared_ptr<AnnouncementModel>) {
        if (readCallbak) readCallbak(this);
    }));
}

void AnnouncementList_Cell::_handleTuwenEvent() {
    if (!annModel_) return;
    UnreadCode::shared().pn_ann_detail_shorthand().read();
    if (const auto open = AnnouncementScreenSeams::current().openTeletext) open(annModel_);
}

void AnnouncementList_Cell::_handleVideoViewClick() {
    if (!annModel_) return;
    if (const auto open = AnnouncementScreenSeams::current().openVideo) {
        open(annModel_, {});
        return;
    }
    AnnouncementContentParts::openVideoLink(annModel_->video_url);
}

void AnnouncementList_Cell::contextMenuEvent(QContextMenuEvent* e) {
    if (!longPressEvent) return UITableViewCellEx::contextMenuEvent(e);
    e->accept();
    longPressEvent(this);
}
