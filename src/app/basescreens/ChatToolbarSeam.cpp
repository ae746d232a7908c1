/*
 * Turns taps on the chat input bar into composers and sends, and keeps a table fitted and scrolled
 * above the bar. A tap reaches ChatTableToolbar as the bar's delegate and passes to
 * ChatToolbarActions, which pushes a composer; the composer's block later pops it and calls a send
 * hook. A height report passes to ChatTableBarLayout, whose two stored offsets carry the scroll
 * from the opening of a panel to its closing. The bar maker must be installed before attach(),
 * which asks for its bar at once, while composer makers are looked up at the tap.
 */
#include "basescreens/ChatToolbarSeam.h"

#include <algorithm>
#include <memory>

#include "basescreens/BaseTable_ViewController.h"
#include "basescreens/BaseViewController.h"
#include "uikit/PNFrameTransform.h"
#include "client/GetData/GetData.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Input.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"

using platform::ViewController;

namespace {

// Built on first use, so a maker can be installed even during another source file's static
// initialisation.
std::function<UIChatToolbarBase*()>& barFactory() {
    static std::function<UIChatToolbarBase*()> factory;
    return factory;
}

// A composer screen that may be gone by the time it hands back its result.
using ComposerRef = std::shared_ptr<QPointer<ViewController>>;

void popComposer(const ComposerRef& composer, bool animated) {
    if (!*composer) return;
    if (platform::NavigationController* nav = (*composer)->navigationController()) nav->popViewController(animated);
}

// Moves the bar's text into the composer (the maker already has it) and opens the composer.
void present(UIChatToolbarBase* bar, const ComposerRef& ref, ViewController* composer) {
    // Checked before the text is cleared: when a maker answers null, the user's text stays in the
    // bar.
    if (!composer) return;
    *ref = composer;
    bar->setText(QString());
    BaseViewController::pushViewController(composer, true);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// UIChatToolbarBase

UIChatToolbarBase::UIChatToolbarBase(QWidget* parent) : QWidget(parent) {}

void UIChatToolbarBase::setDefaultHeight(double h) {
    // An unchanged height emits nothing, so observers such as the table fit run only on a real
    // change.
    if (defaultHeight_ == h) return;
    defaultHeight_ = h;
    emit defaultHeightChanged(h);
}

void UIChatToolbarBase::setBottomY(double y) {
    bottomY_ = y;
    // Uses the height at the time of the call: y 700 with a bar 81 high puts the top at 619. A
    // later resize needs another call to keep the bottom edge in place.
    move(x(), int(std::round(y - height())));
}

void UIChatToolbarBase::setFactory(std::function<UIChatToolbarBase*()> factory) {
    // Replaces the earlier maker for bars made from now on; an empty function makes make() answer
    // null again.
    barFactory() = std::move(factory);
}

UIChatToolbarBase* UIChatToolbarBase::make() { return barFactory() ? barFactory()() : nullptr; }

ChatToolbarComposers& ChatToolbarComposers::shared() {
    static ChatToolbarComposers composers;
    return composers;
}

// ---------------------------------------------------------------------------------------------
// ChatToolbarActions

namespace ChatToolbarActions {

QString textWithLink(const QString& text, const QString& linkMarkup) { return text + linkMarkup; }

void didClickedType(QObject* screen, ChatToolbarSendHooks* hooks, UIChatToolbarBase* bar, int type,
                    const Options& options) {
    // hooks is a raw pointer that cannot tell when its object is gone. The blocks test self
    // instead, so the hooks must live at least as long as the screen.
    if (!screen || !hooks || !bar) return;
    const ChatToolbarComposers& composers = ChatToolbarComposers::shared();
    // The blocks below outlive this call: they hold the screen (or the view that owns the bar)
    // and the bar weakly, and the hooks are the owner's own.
    QPointer<QObject> self(screen);
    QPointer<UIChatToolbarBase> weakBar(bar);
    // The done block is built before its composer exists, so both share this slot: present() fills
    // it and the block reads it later. It empties itself if the composer is destroyed first.
    auto ref = std::make_shared<QPointer<ViewController>>();

    // Expects a single code, not a mask: 12 (voice and picture together) matches no case.
    switch (type) {
    case UIChatToolbarButtonCall:
        hooks->sendCallPhone();
        break;
    case UIChatToolbarButtonVoice: {
        if (!composers.voice) break;
        const bool animated = options.animatedForSendViewBack;
        // The arguments are evaluated before present() runs, so the maker receives the text that
        // present() then clears from the bar.
        present(bar, ref, composers.voice(bar->text(), hooks->chatTarget(), [self, hooks, ref, animated](const QString& file,
                                                                                   const QString& description) {
                    if (!self) return;
                    popComposer(ref, animated);
                    hooks->sendAudioWithFileName(file, description);
                }));
        break;
    }
    case UIChatToolbarButtonPicture: {
        if (!composers.pickPicture) break;
        // Without pictureFollowsFlag the pop is animated whatever the other flag says; with it,
        // animatedForSendViewBack decides.
        const bool animated = !options.pictureFollowsFlag || options.animatedForSendViewBack;
        composers.pickPicture(QString::fromUtf8(kPictureSourceTitle), [self, hooks, weakBar, ref,
                                                                      animated](const QImage& image) {
            // Looked up again because the picker answers later, when the picture maker may have
            // been replaced. The bar's text is likewise read at that moment, not at the tap.
            const ChatToolbarComposers& c = ChatToolbarComposers::shared();
            if (!self || !weakBar || !c.picture) return;
            present(weakBar, ref, c.picture(image, weakBar->text(), hooks->chatTarget(), [self, hooks, ref, animated](
                                                                        const QString& file, const QString& text) {
                        if (!self) return;
                        // Here the hook runs before the pop, the reverse of the voice, video and
                        // file cases.
                        hooks->sendImageWithFileName(file, text);
                        popComposer(ref, animated);
                    }));
        });
        break;
    }
    case UIChatToolbarButtonLink: {
        AlertView_Link* alert = AlertView_Link::alertWithTitle(QString::fromUtf8(kLinkAlertTitle),
                                                               {QStringLiteral("确定"), QStringLiteral("取消")});
        // The alert stores this handler, so the handler refers back to it weakly rather than
        // owning it.
        QPointer<AlertView_Link> weakAlert(alert);
        alert->setConfirmHandler([weakAlert, weakBar] {
            if (!weakAlert || !weakBar) return;
            const QString markup = weakAlert->linkDescription();
            // Null, not empty, marks an invalid address; the bar's text is then left as it was.
            if (markup.isNull()) {
                AlertView_Alert::alertWithTitle(QString(), QString::fromUtf8(kInvalidLinkText));
                return;
            }
            weakBar->setText(textWithLink(weakBar->text(), markup));
        });
        break;
    }
    case UIChatToolbarButtonVideo: {
        if (!composers.video) break;
        const bool animated = options.animatedForSendViewBack;
        present(bar, ref, composers.video(bar->text(), [self, hooks, ref, animated](const QString& address,
                                                                                   const QString&) {
                    if (!self) return;
                    popComposer(ref, animated);
                    // The composer left its text in the session just before it called back.
                    hooks->sendVideoWithVideoName(address, GetData::data().audioOrPictureText());
                }));
        break;
    }
    case UIChatToolbarButtonSend:
        // The text goes out as it stands, even when empty, and the bar is not cleared here; both
        // are left to the hook.
        hooks->sendTextWithContent(bar->text());
        break;
    case UIChatToolbarButtonFile:
        if (!composers.pickDocument) break;
        composers.pickDocument([self, hooks, weakBar](const QVariant& fileData) {
            if (self && weakBar) presentSendFileWithFileData(self, hooks, weakBar, fileData);
        });
        break;
    case UIChatToolbarButtonVote:
        if (options.vote) options.vote(bar);
        break;
    default:  // the face button opens its panel itself; other codes mean nothing here
        break;
    }
}

void presentSendFileWithFileData(QObject* screen, ChatToolbarSendHooks* hooks, UIChatToolbarBase* bar,
                                 const QVariant& fileData) {
    const ChatToolbarComposers& composers = ChatToolbarComposers::shared();
    // Checked again because this is also called directly, without going through didClickedType.
    if (!screen || !hooks || !bar || !composers.file) return;
    QPointer<QObject> self(screen);
    auto ref = std::make_shared<QPointer<ViewController>>();
    present(bar, ref, composers.file(fileData, bar->text(), [self, hooks, ref](const QString& path, const QString&) {
                if (!self) return;
                // No Options reach this function, so the file composer is popped with animation
                // whatever the screen's flags are.
                popComposer(ref, true);
                hooks->sendFileWithFileName(path, GetData::data().audioOrPictureText());
            }));
}

}  // namespace ChatToolbarActions

// ---------------------------------------------------------------------------------------------
// ChatTableBarLayout

void ChatTableBarLayout::fitTableAboveBar(UITableViewEx* table, UIChatToolbarBase* bar, double viewHeight) {
    if (!table || !bar) return;
    // Uses the height at rest, not one enlarged by a panel: a view of 700, a table top of 64 and a
    // bar of 81 give 555.
    PNView::setHeight(table, viewHeight - PNView::topSide(table) - bar->defaultHeight());
}

// Changes no member: the caller must store the returned offsets, or the next report starts from
// stale ones.
ChatTableBarLayout::Move ChatTableBarLayout::moveFor(const Geometry& g) const {
    Move m{std::nullopt, messageViewOffset, messageViewInitOffset};
    // Closed means that the reported height equals the resting height exactly.
    if (g.barHeight == g.defaultHeight) {
        // Closed: back to where the reader was, or as far as the content now allows.
        const double target = std::min(g.offsetY - messageViewOffset, g.contentHeight - g.tableHeight);
        // Content shorter than the table gives a negative limit, such as 200 - 619 = -419, which
        // becomes 0.
        m.offsetY = std::max(target, 0.0);
        m.messageViewOffset = 0;
        m.messageViewInitOffset = 0;
        return m;
    }
    const double opened = g.barHeight - g.defaultHeight;
    if (g.offsetY + g.tableTop > g.barTop) {
        // A start already kept is reused, so a panel that changes height while open does not add
        // up: from 500, openings of 300 and then 350 lead to 800 and then 850, not 1150.
        if (!(m.messageViewInitOffset > 0)) m.messageViewInitOffset = g.offsetY;
        m.messageViewOffset = opened;
    } else {
        if (!g.lastRowBottom) return m;
        const double b = *g.lastRowBottom;
        // The last row stays visible above the bar: nothing moves.
        if (b + g.tableTop <= g.barTop) return m;
        // A start already kept gives way to kFromTop, which is close to 0 yet not 0, so it still
        // counts as a start at the next report.
        if (b > g.tableHeight && m.messageViewInitOffset == 0) m.messageViewInitOffset = g.offsetY;
        else m.messageViewInitOffset = kFromTop;
        // Scrolls no further than the last row needs: with the table top at 0, the bar top at 319
        // and a panel of 300, a row ending at 400 moves by 81, not 300.
        m.messageViewOffset = std::min(opened, b + g.tableTop - g.barTop);
    }
    m.offsetY = m.messageViewInitOffset + m.messageViewOffset;
    return m;
}

void ChatTableBarLayout::didHeight(UITableViewEx* table, UIChatToolbarBase* bar, QWidget* bgBtn, double h) {
    if (!table || !bar) return;
    // A scroll under way (to a message just sent) counts as done: the place kept is its end.
    const QPointF offset = table->targetContentOffset();
    const double x = offset.x();
    Geometry g;
    g.offsetY = offset.y();
    g.tableTop = PNView::topSide(table);
    g.barTop = PNView::topSide(bar);
    if (bgBtn) bgBtn->setVisible(bar->coversMessages());
    // Must come before the readings below, since moveFor() expects the table height and the
    // visible rows as they are after the fit.
    PNView::setHeight(table, g.barTop - g.tableTop);
    g.tableHeight = PNView::height(table);
    g.contentHeight = table->contentSize().height();
    g.barHeight = h;
    g.defaultHeight = bar->defaultHeight();
    const QList<platform::IndexPath> rows = table->indexPathsForVisibleRows();
    if (!rows.isEmpty()) {
        const QRectF last = table->rectForRow(rows.last());
        g.lastRowBottom = last.y() + last.height();
    }
    const Move m = moveFor(g);
    messageViewOffset = m.messageViewOffset;
    messageViewInitOffset = m.messageViewInitOffset;
    // Without a target the table stays where it is, though the offsets above are stored either
    // way.
    if (m.offsetY) table->setContentOffset(QPointF(x, *m.offsetY), true);
}

// ---------------------------------------------------------------------------------------------
// ChatTableToolbar

ChatTableToolbar::ChatTableToolbar(BaseTable_ViewController* screen, ChatToolbarSendHooks* hooks,
                                   std::function<ChatToolbarActions::Options()> options)
    : screen_(screen), hooks_(hooks), options_(std::move(options)) {}

ChatTableToolbar::~ChatTableToolbar() {
    // The bar belongs to the screen's view and may outlive this object, so the raw delegate
    // pointer is cleared, unless another delegate has taken over.
    if (bar_ && bar_->delegate() == this) bar_->setDelegate(nullptr);
}

platform::Button* ChatTableToolbar::messageBgBtn() const { return bgBtn_; }

void ChatTableToolbar::attach() {
    if (!screen_ || bar_) return;
    QWidget* view = screen_->view();
    UITableViewEx* table = screen_->tableView();
    bgBtn_ = new platform::Button(platform::Button::Type::Custom, view);
    bgBtn_->setGeometry(screen_->viewFrame().toRect());
    bgBtn_->hide();
    bgBtn_->onTouchUpInside([this] {
        if (bar_) bar_->close();
    });
    // Directly above the table: the table goes just under the button, which sits where the
    // table was.
    bgBtn_->stackUnder(table);
    table->stackUnder(bgBtn_);

    bar_ = UIChatToolbarBase::make();
    // Without a bar the background button stays hidden and the table keeps its height.
    if (!bar_) return;
    bar_->setDelegate(this);
    bar_->setParent(view);
    // Comes after setParent(), which resets the position and hides the widget; hence also the
    // show() below.
    bar_->setBottomY(screen_->viewHeight());
    bar_->show();
    bar_->raise();

    const auto fit = [this] {
        if (screen_) ChatTableBarLayout::fitTableAboveBar(screen_->tableView(), bar_, screen_->viewHeight());
    };
    // The signal reports changes only, so the first fit has to be made by hand.
    fit();
    connect(bar_, &UIChatToolbarBase::defaultHeightChanged, this, fit);
}

void ChatTableToolbar::modifyTableViewHeight(float h) {
    if (!screen_) return;
    // With a view of 700, h of 500 and a bar of 81, the top is 200 and the table height 419, so
    // the table ends at 619, the top of the resting bar.
    messageViewFrameY_ = screen_->viewHeight() - h;
    const float tableH = h - float(bar_ ? bar_->defaultHeight() : 0);
    UITableViewEx* table = screen_->tableView();
    const QRect old = table->geometry();
    table->setGeometry(QRectF(old.x(), messageViewFrameY_, old.width(), tableH).toRect());
}

void ChatTableToolbar::presentSendFileWithFileData(const QVariant& fileData) {
    ChatToolbarActions::presentSendFileWithFileData(screen_, hooks_, bar_, fileData);
}

void ChatTableToolbar::chatToolbarDidHeight(UIChatToolbarBase* bar, double height) {
    if (screen_) layout_.didHeight(screen_->tableView(), bar, bgBtn_, height);
}

void ChatTableToolbar::chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) {
    // Without an options function the defaults apply: animated pops and a vote button that does
    // nothing.
    ChatToolbarActions::didClickedType(screen_, hooks_, bar, type, options_ ? options_() : ChatToolbarActions::Options());
}
