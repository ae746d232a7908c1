/*
 * Shows the signed-up members on four tab pages and lets the publisher mark them, move them and
 * send them notices. The screen fetches the whole list, splits it by tab and hands each page its
 * part; a successful move makes it fetch and split again. A page keeps its members with their
 * marks, the groups as places in the received order, and a flag for whether the members are
 * reversed at present. Taps change that state and then redraw the list from it, so the widgets
 * hold no state of their own that counts. Notices go to the marked members through a dialog, and
 * an SMS also needs a confirmed order.
 */
#include "AnnmentSignupDetail_VC.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "AlertView_SendSignupNotify.h"
#include "basescreens/ShareMethods.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "foundation/RtData.h"
#include "features/Activity/ActivitySelectUser_VC.h"
#include "features/Activity/AlertView_SMSConfirm.h"
#include "features/Contacts/ContactCells.h"
#include "features/Announcement/AnnmentCommentExport_VC.h"
#include "features/SignUp/Logic/SignUpLogic.h"
#include "features/Vote/PollBlockParts.h"
#include "features/Vote/PollExports.h"
#include "SignUpListRules.h"
#include "stores/CD_SignUp.h"
#include "stores/CD_SignUpManager.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "uikit/PNViewExtensions.h"
#include "uikit/UINotify.h"
#include "uikit/UIStaticTableView.h"
#include "uikit/UITableViewEx.h"
#include "uikit/UITextViewEx.h"
#include "ui/Button.h"
#include "ui/Gesture.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace {

// Also the height of the select-all header and of the group headers, so the list starts exactly
// this far down.
constexpr int kSignUpRowHeight = 48;
constexpr int kNoticeBarHeight = 54;
constexpr int kSignUpTabHeight = 40;
constexpr double kSignUpCheckRightInset = 18;
constexpr int kOrganizationWallet = 2;  // the organisation pays its SMS

QPixmap chosenGlyph(bool chosen) {
    return QPixmap::fromImage(PNIcon::imageWithCodeHexColor(
        QString(QChar(chosen ? 0xE853 : 0xE83F)), chosen ? PNColor::c()->pn_common() : PNColor::c()->pn_btngray_n(), 25));
}

// Display only: the tap that changes the mark is handled by the row it lies in.
QLabel* glyphLabel(QWidget* parent, bool chosen) {
    auto* l = new QLabel(parent);
    l->setPixmap(chosenGlyph(chosen));
    l->adjustSize();
    pollblock::closeToTouches(l);
    return l;
}

}  // namespace

// ---- page ----

AnnmentSignupDetail_View::AnnmentSignupDetail_View(int tab, const AnnouncementModel& annModel,
                                                   std::shared_ptr<CD_SignUp> signup, QWidget* parent)
    : PNPageTabBarContent(parent), tab_(tab), annModel_(annModel), signup_(std::move(signup)) {}

// The number is the count of ids passed in: three ids on a tab titled X give “X” and 3.
QString AnnmentSignupDetail_View::sub_title_with_uids(const QStringList& uids) const {
    return QStringLiteral("到“%1”分组共%2人").arg(signuplists::tabRule(tab_).title).arg(uids.size());
}

QStringList AnnmentSignupDetail_View::selected_user_ids() const { return signuplists::chosenUids(users_); }

// Members may have been set before the view was loaded, so the header, its count and the empty
// label take their first state from users_. The list is created late and filled by the last call,
// which applies the sort type remembered until then.
void AnnmentSignupDetail_View::viewLoaded() {
    PNPageTabBarContent::viewLoaded();
    const int w = width(), h = height();
    header_ = new ActivitySelectUser_Header(QRectF(0, 0, w, kSignUpRowHeight), this);
    header_->setTitle(users_.isEmpty() ? QStringLiteral("全选") : QStringLiteral("全选 (%1)").arg(users_.size()));
    header_->setCheckRightInset(kSignUpCheckRightInset);
    // The header flips its own state before it tells.
    header_->onTouchUpInside(platform::guard(this, [this] {
        handleAllSelectedAction();
    }));
    header_->setVisible(!users_.isEmpty());

    noneLbl_ = pollblock::themedLabel(this, QStringLiteral("此处暂无人员"), PNFont::font().pn_middle(),
                                      PNColor::c()->pn_text_gray1());
    noneLbl_->move((w - noneLbl_->width()) / 2, 20);
    noneLbl_->setVisible(users_.isEmpty());

    auto* bar = new QWidget(this);
    bar->setGeometry(0, h - kNoticeBarHeight, w, kNoticeBarHeight);
    PNView::attachTopLine(bar);
    const QFont font = PNFontExtension::sd_sub2(PNFont::font().pn_middle());
    const QColor common = PNString::color(PNColor::c()->pn_common());
    // The tab's rule decides whether the reconfirm button is among them, and the frames are worked
    // out for the full width.
    for (const signuplists::NoticeButton& b : signuplists::noticeButtons(w, signuplists::tabRule(tab_).reconfirmNotice)) {
        auto* button = new platform::Button(bar);
        button->setGeometry(b.frame.toRect());
        button->setTitle(b.title);
        button->setTitleFont(font);
        button->setTitleColor(common);
        button->setTitleColor(Qt::white, platform::ControlStateFlag::Highlighted);
        button->setBackgroundColor(PNString::color(PNColor::c()->pn_page_light_bg()));
        button->setBorder(1, common);
        button->setCornerRadius(5);
        // The kind is copied into the handler, because the loop variable is gone by the time the
        // button is pressed.
        button->onTouchUpInside(platform::guard(this, [this, kind = b.kind] {
            switch (kind) {
            case signuplists::NoticeKind::Reconfirm: return handleSignupNotifyAction();
            case signuplists::NoticeKind::TextMessage: return handleSmsNotifyAction();
            case signuplists::NoticeKind::InApp: return handlePellionNotifyAction();
            }
        }));
        bottomBtns_ << button;
    }
    bar->show();

    // Takes what the header row and the notice bar leave: a height of 600 gives 600 - 48 - 54 =
    // 498.
    list_ = new UIStaticTableView(QRectF(0, kSignUpRowHeight, w, h - kSignUpRowHeight - kNoticeBarHeight), platform::TableView::Style::Plain,
                                  this);
    list_->show();
    setSortType(sortType_);
}

// Replaces the members along with their marks, so marks set here before are not carried over. The
// order of the steps matters: a new list is in received order, so the reversal flag is cleared
// first, the groups are then built on that order, and only after that may the sort turn the list
// round. Header and label are still null when the view is not loaded.
void AnnmentSignupDetail_View::setUsers(const QList<SignUpUserModel>& users) {
    users_ = users;
    reversed_ = false;
    rebuildGroups();
    setSortType(sortType_);
    if (header_) {
        header_->setVisible(!users_.isEmpty());
        header_->setTitle(QStringLiteral("全选 (%1)").arg(users_.size()));
    }
    if (noneLbl_) noneLbl_->setVisible(users_.isEmpty());
}

// Must run while users_ is in received order, since the rows stored here are places in that order.
// groupNames_, groups_ and opened_ run in parallel by group number. The first group starts open
// and the others closed, so a new member list also forgets which groups the user had opened.
void AnnmentSignupDetail_View::rebuildGroups() {
    groups_.clear();
    groupNames_.clear();
    for (const signuplists::Group& g : signuplists::groupsOf(users_)) {
        groupNames_ << g.name;
        groups_ << g.rows;
    }
    opened_ = QList<bool>(groups_.size(), false);
    if (!opened_.isEmpty()) opened_[0] = true;
}

// Before the view is loaded only the type is remembered and the members stay in received order;
// viewLoaded calls this again. The list and its reversal flag are passed on together because the
// group rows can be found only while the two agree.
void AnnmentSignupDetail_View::setSortType(unsigned sortType) {
    sortType_ = sortType;
    if (!isViewLoaded()) return;
    signuplists::applySortType(users_, reversed_, sortType_);
    reloadData();
}

// Redraws everything from the state and is called after each change of marks, order or open
// groups. Does nothing until the list exists.
void AnnmentSignupDetail_View::reloadData() {
    if (!list_) return;
    // Groups hold the received order: a member's place in `users_` follows the reversal mark.
    const auto at = [this](int received) { return reversed_ ? int(users_.size()) - 1 - received : received; };
    // The stored rows are turned into current places here. With 5 members reversed, the one
    // received at 1 now sits at 5 - 1 - 1 = 3; unreversed it stays at 1.
    QList<signuplists::Group> groups;
    for (int g = 0; g < groups_.size(); ++g) {
        signuplists::Group group{groupNames_[g], {}};
        for (int r : groups_[g]) group.rows << at(r);
        groups << group;
    }
    const signuplists::RollUp roll = signuplists::rollUp(users_, groups);
    // The select-all mark follows the members, so clearing a single one clears it too. An empty
    // list never counts as fully selected.
    if (header_) header_->setSelected(roll.all && !users_.isEmpty());

    // The old rows must go first, because their handlers hold places from the earlier drawing.
    list_->tableItems().clear();
    const int w = width();
    // The place is captured by both handlers of the row. It stays right because a new order
    // redraws the list; the handlers still check its range.
    const auto addRow = [&](int index) {
        const SignUpUserModel& m = users_[index];
        auto* cell = new ContactCell_User;
        cell->resize(w, kSignUpRowHeight);
        cell->setAvatarView(nullptr);
        cell->setMarginLeft(15);
        cell->setBackgroundColor(PNString::color(PNColor::c()->pn_tongxunlu_cell_bg()));
        auto* right = new QWidget;
        right->resize(60, kSignUpRowHeight);
        QLabel* mark = glyphLabel(right, m.chosen);
        mark->move((60 - mark->width()) / 2, (kSignUpRowHeight - mark->height()) / 2);
        pollblock::closeToTouches(right);
        cell->setRightView(right);
        cell->showPerson(nullptr, m.org_remark);
        // A long press passes through several states; acting on Began alone opens the chooser once
        // per press.
        new platform::LongPressGestureRecognizer(cell, platform::guard(this, [this, index](platform::GestureRecognizer& g) {
            if (g.state() == platform::GestureRecognizer::State::Began) handleMoveGroup(index);
        }));
        list_->addStaticCell(cell, platform::guard(this, [this, index](StaticCellOBJ*, QObject*) {
            toggleMember(index);
        }));
    };
    if (sortType_ == signuplists::kByOrganisation) {
        for (int g = 0; g < groups.size(); ++g) {
            auto* h = new QWidget;
            h->resize(w, kSignUpRowHeight);
            h->setAutoFillBackground(true);
            QPalette pal = h->palette();
            pal.setColor(QPalette::Window, PNString::color(PNColor::c()->pn_header_bg()));
            h->setPalette(pal);
            auto* open = new platform::Button(h);
            // The header is split in two: the left part opens or closes the group, the last 60
            // mark it as a whole, in line with the 60 wide mark column of the rows. A width of 375
            // gives 315 and 60.
            open->setGeometry(0, 0, w - 60, kSignUpRowHeight);
            open->onTouchUpInside(platform::guard(this, [this, g] {
                openGroup(g);
            }));
            QLabel* name = pollblock::themedLabel(h, QStringLiteral("%1 (%2)").arg(groups[g].name).arg(groups[g].rows.size()),
                                                  PNFont::font().pn_middle(), PNColor::c()->pn_tongxunlu_header_text());
            name->move(15, (kSignUpRowHeight - name->height()) / 2);
            pollblock::closeToTouches(name);
            auto* radio = new platform::Button(h);
            radio->setGeometry(w - 60, 0, 60, kSignUpRowHeight);
            // The mark comes from the roll-up just computed, and value() gives false for a group
            // number it does not have.
            radio->setImage(chosenGlyph(roll.groups.value(g)));
            radio->onTouchUpInside(platform::guard(this, [this, g] {
                toggleGroup(g);
            }));
            list_->addStaticHeader(h, nullptr);
            // A closed group adds its header but no rows; its members keep their marks and still
            // count as selected.
            if (opened_.value(g))
                for (int index : groups[g].rows) addRow(index);
        }
    } else {
        for (int i = 0; i < users_.size(); ++i) addRow(i);
    }
    // Needed once at the end, as the loops above only fill the item list.
    list_->tableView()->reloadData();
}

void AnnmentSignupDetail_View::toggleMember(int index) {
    if (index < 0 || index >= users_.size()) return;
    users_[index].chosen = !users_[index].chosen;
    reloadData();
}

// Marks the whole group unless it is fully marked already, in which case it clears it. With two of
// three marked, the first tap marks the third as well and the next clears all three. The first
// loop has to finish before the second writes, since the decision depends on the old marks. Rows
// are converted from received to current places as in reloadData.
void AnnmentSignupDetail_View::toggleGroup(int group) {
    if (group < 0 || group >= groups_.size()) return;
    const auto at = [this](int received) { return reversed_ ? int(users_.size()) - 1 - received : received; };
    bool all = true;
    for (int r : groups_[group]) all = all && users_[at(r)].chosen;
    for (int r : groups_[group]) users_[at(r)].chosen = !all;
    reloadData();
}

// The open state belongs to the group number and outlasts a redraw or a change of sort type, but
// not a new member list.
void AnnmentSignupDetail_View::openGroup(int group) {
    if (group < 0 || group >= opened_.size()) return;
    opened_[group] = !opened_[group];
    reloadData();
}

// Reads the header after it has flipped: a tap on an unselected header arrives here as selected
// and marks every member, including those in closed groups.
void AnnmentSignupDetail_View::handleAllSelectedAction() {
    const bool on = header_ && header_->isSelected();
    for (SignUpUserModel& m : users_) m.chosen = on;
    reloadData();
}

// Offers the groups a member of this tab can be moved to; a tab without targets ignores the long
// press. Nothing is changed in this list directly. After a successful move the page asks its owner
// for new data, so that the member leaves this page and appears on the other one from the same
// reply.
void AnnmentSignupDetail_View::handleMoveGroup(int index) {
    const QStringList targets = signuplists::tabRule(tab_).moveTargets;
    if (targets.isEmpty() || index < 0 || index >= users_.size()) return;
    // The id is kept rather than the place, because the list may be reloaded or sorted while the
    // chooser is open.
    const QString uid = users_[index].my_uid;
    // The move is told even when this list is gone; only the list's own update needs it.
    const auto updated = platform::guard(this, [this] {
        if (needUpdateData) needUpdateData(this);
    });
    AlertActions entries;
    for (const QString& t : targets) {
        const int status = signuplists::statusForMoveChoice(t);
        // The target's title is turned into its status beforehand, so each entry carries its own.
        // The request goes out for this one member, whatever is marked in the list.
        entries.append({QStringLiteral("标记为%1").arg(t), platform::guard(this, [this, updated, uid, status] {
                            SignUpLogic::modifySignUpUsersStatusBySignUpId(
                                annModel_.signup_id, annModel_.to_org_id, {uid}, status,
                                [updated](const RtData& r) {
                                    // A refused move shows the server's message and leaves the
                                    // list as it is.
                                    if (!r.status()) {
                                        UINotify::notifyCenterWithText(r.msg());
                                        return;
                                    }
                                    updated();
                                    UINotify::notifyBottomWithText(QStringLiteral("移动分组成功"));
                                });
                        })});
    }
    AlertView_Choose::alertWithTitle(users_[index].org_remark, entries, nullptr);
}

void AnnmentSignupDetail_View::handleSignupNotifyAction() { sendNotice(true); }
void AnnmentSignupDetail_View::handlePellionNotifyAction() { sendNotice(false); }

// Both in-app notices come through here and differ in titles and in the request sent. The ids are
// taken when the dialog opens, so the subtitle's count and the recipients agree even if the marks
// change afterwards.
void AnnmentSignupDetail_View::sendNotice(bool reconfirm) {
    const QStringList uids = selected_user_ids();
    if (uids.isEmpty()) {
        UINotify::notifyCenterWithText(QStringLiteral("请选择对象"));
        return;
    }
    AlertView_SendSignupNotify* dialog = AlertView_SendSignupNotify::alertWithTitle(
        reconfirm ? QStringLiteral("发送确认报名通知") : QStringLiteral("发送Pellion通知"), sub_title_with_uids(uids), false);
    // The announcement carries the same sign-up id and stands in when no record was stored.
    const QString signUpId = signup_ ? signup_->signup_id() : annModel_.signup_id;
    const QString orgId = annModel_.to_org_id;
    AlertView_SendSignupNotify* d = dialog;
    // Captures values and the dialog but not the page, so the notice can be sent when the page is
    // gone. The text is read from the dialog on confirming, when the user has finished typing.
    dialog->setConfirmHandler([reconfirm, signUpId, orgId, uids, d] {
        const auto done = [reconfirm](const RtData& r) {
            if (r.status())
                UINotify::notifyCenterWithText(reconfirm ? QStringLiteral("成功发送确认报名通知")
                                                         : QStringLiteral("成功发送Pellion通知"));
            else
                AlertView_Alert::alertWithRtdata(r);
        };
        if (reconfirm)
            SignUpLogic::sendReconfirmMsgByBySignUpId(signUpId, uids, orgId, d->content(), done);
        else
            SignUpLogic::sendReceiptMsgByBySignUpId(signUpId, uids, orgId, d->content(), done);
    });
}

// The same start as the other notices, but the dialog comes with the two SMS options. The handler
// goes back through the page and is therefore guarded by it.
void AnnmentSignupDetail_View::handleSmsNotifyAction() {
    const QStringList uids = selected_user_ids();
    if (uids.isEmpty()) {
        UINotify::notifyCenterWithText(QStringLiteral("请选择对象"));
        return;
    }
    AlertView_SendSignupNotify* dialog =
        AlertView_SendSignupNotify::alertWithTitle(QStringLiteral("发送短信通知"), sub_title_with_uids(uids), true);
    dialog->setConfirmHandler(platform::guard(this, [this, d = dialog] {
        if (d->textView()) d->textView()->clearFocus();
        handleSendSmsWithText(d->content(), d->isNotifyAll());
    }));
}

// Sending an SMS takes two requests. The first makes a deduction order for the members marked at
// this moment, the text and the choice; the user is shown that order, and only his confirmation
// sends the second request, which names the order by its id. The replies capture ids instead of
// the page, so the sequence can finish after the page has closed.
void AnnmentSignupDetail_View::handleSendSmsWithText(const QString& text, bool isNotifyAll) {
    const QString signUpId = signup_ ? signup_->signup_id() : annModel_.signup_id;
    const QString orgId = annModel_.to_org_id;
    SignUpLogic::getSendSMSMsgDeductBySignUpId(
        signUpId, orgId, selected_user_ids(), text, isNotifyAll, [orgId](const RtData& deduct) {
            if (!deduct.status()) {
                // A wallet too low to pay is told at the deduction already: the top-up is offered.
                ShareMethods::alertFailureOfferingCharge(deduct, orgId, kOrganizationWallet);
                return;
            }
            // The reply's data is the order itself: its _id is what the second request needs, and
            // the whole map is what the confirmation shows.
            const QVariantMap order = deduct.data().toMap();
            const QString orderId = order.value(QStringLiteral("_id")).toString();
            AlertView_SMSConfirm* confirm = AlertView_SMSConfirm::alertWithData(order, orgId, AlertView_SMSConfirm::kSignUpNotice);
            // Without a confirmation dialog nothing more is sent.
            if (!confirm) return;
            confirm->setConfirmHandler([orderId, orgId] {
                SignUpLogic::sendReconfirmSMSByByOrderId(orderId, [orgId](const RtData& sent) {
                    if (sent.status()) {
                        UINotify::notifyCenterWithText(QStringLiteral("成功发送短信通知"));
                        return;
                    }
                    // The payment can fail at this step too, so the top-up is offered in the same
                    // way as at the deduction.
                    ShareMethods::alertFailureOfferingCharge(sent, orgId, kOrganizationWallet);
                });
            });
        });
}

// ---- screen ----

AnnmentSignupDetail_VC::AnnmentSignupDetail_VC(QObject* parent) : BaseViewController(parent) {}

// The tab number ties things together: it selects the rule and title, is the page's place in
// pages_, and is the index of its part of the split list. The pages must therefore be added in
// this order.
void AnnmentSignupDetail_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    attachLeftBackButton();
    setTitle(QStringLiteral("报名详情"));
    const auto glyph = [](char16_t code, const QString& hex) {
        return PNIcon::imageWithCodeHexColor(QString(QChar(code)), hex, 25);
    };
    const QString n = PNColor::c()->pn_navbar_icon_n(), p = PNColor::c()->pn_navbar_icon_p();
    platform::Button* sort = buildNavButtonWithNormalImage(glyph(0xE85F, n), glyph(0xE85F, p), platform::guard(this, [this] {
        handleMenuAction();
    }));
    platform::Button* exporter = buildNavButtonWithNormalImage(glyph(0xE813, n), glyph(0xE813, p), platform::guard(this, [this] {
        handleDaochuAction();
    }));
    navigationItem()->setRightItems({sort, exporter});

    pageBar_ = new PNPageTabBar(QRectF(0, 0, viewWidth(), kSignUpTabHeight), view());
    // May be null when the record is not stored; the pages then use the id from the announcement.
    // The four pages share the one record.
    const auto signup = CD_SignUpManager::getSignUpBySignUpId(annModel.signup_id);
    for (int tab = 0; tab < 4; ++tab) {
        auto* item = new PNPageTabBarItem(signuplists::tabRule(tab).title);
        auto* page = new AnnmentSignupDetail_View(tab, annModel, signup);
        // The tab bar takes its 40 from the height: a view of 640 leaves pages of 600.
        page->setFrame(QRectF(0, 0, viewWidth(), viewHeight() - kSignUpTabHeight));
        item->setContentView(page);
        pageBar_->addItem(item);
        pages_ << page;
    }
    pageBar_->show();
    updateNetData();
    // Any page's successful move fetches for all four, because a member leaves one page and joins
    // another.
    for (AnnmentSignupDetail_View* page : pages_)
        page->needUpdateData = platform::guard(this, [this](AnnmentSignupDetail_View*) {
            updateNetData();
        });
}

// Pages that are not loaded yet just remember the type and apply it once they are.
void AnnmentSignupDetail_VC::setSortType(unsigned sortType) {
    sortType_ = sortType;
    for (AnnmentSignupDetail_View* page : pages_) page->setSortType(sortType);
}

// A failed fetch shows the message and leaves the pages as they were. The reply comes back through
// a guard, since the screen may be closed before it arrives.
void AnnmentSignupDetail_VC::updateNetData() {
    const auto show = platform::guard(this, [this](const QList<SignUpUserModel>& users) { separateUsers(users); });
    SignUpLogic::getSignUpUserListBySignUpId(annModel.signup_id, [show](const RtData& r) {
        if (!r.status()) {
            UINotify::notifyCenterWithText(r.msg());
            return;
        }
        show(r.data().value<QList<SignUpUserModel>>());
    });
}

// Each page gets its part even when it is empty, which clears members who have moved away. The
// second bound covers pages that have not been created yet.
void AnnmentSignupDetail_VC::separateUsers(const QList<SignUpUserModel>& users) {
    const auto pages = signuplists::separateUsers(users);
    for (int i = 0; i < 4 && i < pages_.size(); ++i) pages_[i]->setUsers(pages[size_t(i)]);
}

void AnnmentSignupDetail_VC::handleMenuAction() {
    const QStringList orders{QStringLiteral("组织排序"), QStringLiteral("时间顺序"),
                             QStringLiteral("时间倒序")};
    AlertActions entries;
    // The position in the list is passed on as the sort type, 0 for the organisation order, 1 for
    // time and 2 for time reversed, so the titles must keep this order.
    for (int type = 0; type < orders.size(); ++type)
        entries.append({orders[type], [this, type] { setSortType(unsigned(type)); }});
    AlertView_Choose::alertWithTitle(QStringLiteral("排序方式"), entries, this);
}

// The export screen is opened only after a yes. It is given the announcement alone, so neither the
// marks nor the sort order chosen here are passed to it.
void AnnmentSignupDetail_VC::handleDaochuAction() {
    AlertView_Alert* ask =
        AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"), QStringLiteral("确认导出所有报名数据为Excel文件"));
    if (!ask) return;
    ask->setConfirmHandler(
        [this] {
            BaseViewController::pushViewController(PollExports::signUpExport(annModel), true);
        },
        this);
}
