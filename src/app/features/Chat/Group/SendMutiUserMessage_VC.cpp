/*
 * Shows the members of an organisation as a table and the chosen ones as a horizontal strip, both
 * answered from one MassMessageChoice. A tap on a row or a strip cell changes that choice first,
 * then the table is reloaded and the strip is told which column came or went. The strip is visible
 * only while somebody is chosen, and the table gives up its height for it. The toolbar's send
 * overrides meet in one private send, which shows the result to the user.
 */
#include "SendMutiUserMessage_VC.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>

#include "foundation/Guard.h"
#include "foundation/PNStringExtension.h"
#include "GroupChatRules.h"
#include "features/Chat/MsgBubbleTableView.h"
#include "stores/CD_OrganizationUser.h"
#include "stores/CD_User.h"
#include "stores/Message.h"
#include "client/GetData/PNEnterInfo.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNAvatarView.h"
#include "foundation/PNColor.h"
#include "uikit/PNIcon.h"
#include "uikit/UITableViewEx.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

namespace {
constexpr int kMassHideMask = 770;  // call, file and vote
const QString kMassTitle = QStringLiteral("群发Pellion消息");
const QString kMassStripCellId = QStringLiteral("listCell");

// Glyph and colour both depend on the state, so a change of choice needs a newly drawn image.
QPixmap massMark(bool chosen) {
    const auto theme = PNColor::c();
    return QPixmap::fromImage(PNIcon::imageWithCodeHexColor(
        QString(QChar(char16_t(chosen ? 0xE849 : 0xE854))),
        chosen ? theme->pn_common() : theme->pn_btngray_n(), 25));
}
}  // namespace

// --- SelectUserCell ---

SelectUserCell::SelectUserCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCellEx(Style::Default, reuseIdentifier, parent) {
    avatarView_ = new PNAvatarViewEx(QRectF(15, 5, 38, 38), contentView());
    nameLbl_ = new QLabel(contentView());
    // Names come from users; as plain text, markup in a name is shown literally instead of being
    // rendered.
    nameLbl_->setTextFormat(Qt::PlainText);
    QFont font = nameLbl_->font();
    font.setPixelSize(17);
    nameLbl_->setFont(font);
    nameLbl_->setStyleSheet(QStringLiteral("color: #%1;").arg(PNColor::c()->pn_text_black()));
    mark_ = new platform::ImageView(contentView());
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    drawMark();
}

// Takes the mark from the person record and writes nothing back, which makes it fit for filling a
// reused cell. A missing user or person shows as not chosen.
void SelectUserCell::setUser(const MassMessageChoice::Member& user) {
    user_ = user;
    const auto person = user ? user->user() : nullptr;
    selectedUser_ = person && person->selected();
    nameLbl_->setText(user ? user->displayName() : QString());
    avatarView_->setUser(user);
    drawMark();
}

void SelectUserCell::setSelectedUser(bool selected) {
    selectedUser_ = selected;
    drawMark();
    if (user_) {
        if (const auto person = user_->user()) person->setSelected(selected);
    }
}

void SelectUserCell::drawMark() { mark_->setImage(massMark(selectedUser_)); }

void SelectUserCell::resizeEvent(QResizeEvent* e) {
    UITableViewCellEx::resizeEvent(e);
    const int w = contentView()->width();
    const int h = contentView()->height();
    avatarView_->move(15, (h - 38) / 2);
    // In a cell 320 wide the mark starts at 262 and ends at 309, leaving the name the 204 pixels
    // from 58 on. The name's width is held at 0 when the cell is too narrow.
    mark_->setGeometry(w - 35 - 23, h / 2 - 23, 47, 47);
    const int nameX = 15 + 38 + 5;
    nameLbl_->setGeometry(nameX, h / 2 - 15, qMax(0, mark_->x() - nameX), 30);
}

// --- RemoveUserHListViewCell ---

RemoveUserHListViewCell::RemoveUserHListViewCell(const QString& reuseIdentifier, QWidget* parent)
    : PNHListViewCell(reuseIdentifier, parent) {
    avatar_ = new PNAvatarViewEx(QRectF(6, 8, 47, 47), this);
    // Lets a tap on the picture reach the cell itself, whose mouseReleaseEvent does the removing.
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    nameLabel_ = new QLabel(this);
    nameLabel_->setTextFormat(Qt::PlainText);
    QFont font = nameLabel_->font();
    font.setPixelSize(14);
    nameLabel_->setFont(font);
    nameLabel_->setAlignment(Qt::AlignCenter);
    // Picture and name end at 55 and 72, inside the strip height of 75.
    nameLabel_->setGeometry(5, 8 + 47 + 2, 47, 15);
    nameLabel_->setStyleSheet(QStringLiteral("color: #%1;").arg(PNColor::c()->pn_text_black()));
}

void RemoveUserHListViewCell::setUser(const MassMessageChoice::Member& user) {
    user_ = user;
    const QString name = user ? user->displayName() : QString();
    // Only the label is shortened; user_ keeps the member with the full name.
    nameLabel_->setText(nameLabel_->fontMetrics().elidedText(name, Qt::ElideRight, 47));
    avatar_->setUser(user);
}

void RemoveUserHListViewCell::mouseReleaseEvent(QMouseEvent* e) {
    PNHListViewCell::mouseReleaseEvent(e);
    // Letting go outside the cell cancels the tap. The callback comes last because it takes this
    // cell's column out of the strip, so nothing of the cell should be used after it.
    if (removeCallback_ && rect().contains(e->position().toPoint())) removeCallback_(this);
}

// --- SendMutiUserMessage_VC ---

SendMutiUserMessage_VC::SendMutiUserMessage_VC(QObject* parent) : BaseChat_ViewController(parent) {}

SendMutiUserMessage_VC::~SendMutiUserMessage_VC() = default;

void SendMutiUserMessage_VC::viewDidLoad() {
    BaseChat_ViewController::viewDidLoad();
    if (messageView()) messageView()->setScrollEnabled(false);
    if (messageToolbar()) messageToolbar()->setHideButtonType(kMassHideMask);
    setTitle(kMassTitle);

    // The table first takes the whole height down to the bar. With the bar at 600 the strip lies
    // hidden over its lowest part, from 525 to 600, until showStrip shortens the table.
    const double barTop = messageToolbar() ? messageToolbar()->y() : viewHeight();
    tableView_ = new UITableViewEx(QRectF(0, 0, viewWidth(), barTop), platform::TableView::Style::Plain, view());
    tableView_->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->show();

    hListView_ = new PNHListView(QRectF(0, barTop - kStripHeight, viewWidth(), kStripHeight), view());
    hListView_->setDelegate(this);
    // The strip's cells handle their own taps, so the list's selection is not needed.
    hListView_->setAllowsSelection(false);
    hListView_->setAutoFillBackground(true);
    QPalette pal = hListView_->palette();
    pal.setColor(QPalette::Window, QColor(238, 238, 238));
    hListView_->setPalette(pal);
    auto* line = new QWidget(hListView_);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(PNString::color(PNColor::c()->pn_cell_line()).name()));
    line->setGeometry(0, 0, int(viewWidth()), 1);
    hListView_->hide();
    // Widgets created later lie above their older siblings, so the background button and then the
    // toolbar are lifted over the new table and strip, with the toolbar topmost.
    if (messageBgBtn()) messageBgBtn()->raise();
    if (messageToolbar()) messageToolbar()->raise();

    // The organisation is read here once, so setOrg_id has to be called before the view loads;
    // setting it later does not refill the table.
    if (!choice_.loadMembers(org_id_).isEmpty()) tableView_->reloadData();
}

int SendMutiUserMessage_VC::numberOfRows(platform::TableView*, int) {
    return int(choice_.offered().size());
}

platform::TableViewCell* SendMutiUserMessage_VC::cellForRow(platform::TableView* tv,
                                                            const platform::IndexPath& ip) {
    // Every row keeps a cell of its own.
    const QString id = QStringLiteral("activitycellid_%1_%2").arg(ip.section).arg(ip.row);
    auto* cell = qobject_cast<SelectUserCell*>(tv->dequeueReusableCell(id));
    if (!cell) cell = new SelectUserCell(id);
    // Filling the cell on each request is what lets reloadData refresh the marks. A row out of
    // range yields a null member and a blank cell.
    cell->setUser(choice_.offered().value(ip.row));
    return cell;
}

qreal SendMutiUserMessage_VC::heightForRow(platform::TableView*, const platform::IndexPath&) {
    return kRowHeight;
}

void SendMutiUserMessage_VC::didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) {
    tv->deselectRow(ip, true);
    toggleRow(ip.row);
}

void SendMutiUserMessage_VC::toggleRow(int row) {
    const auto member = choice_.offered().value(row);
    // Leaving before the choice is touched keeps choice and strip in step when there is no strip
    // to update.
    if (!member || !hListView_) return;
    // The choice changes before the views are told, because the strip's column count and cells are
    // answered from choice_.
    const auto t = choice_.toggle(member);
    if (tableView_) tableView_->reloadData();
    if (t.nowChosen) {
        hListView_->insertColumnAtColumn(t.index);
        hListView_->scrollToColumnAtColumn(t.index, PNHListView::ScrollPosition::Right, true);
    } else if (t.index >= 0) {
        // Scrolls to the column without animation before deleting it, so the removal happens in
        // view.
        hListView_->scrollToColumnAtColumn(t.index, PNHListView::ScrollPosition::None, false);
        hListView_->deleteColumnAtColumn(t.index);
    }
    showStrip(!choice_.chosen().isEmpty());
}

// The strip's counterpart to toggleRow. A member that is not chosen gives -1, and then no column
// is deleted, though the table is still reloaded.
void SendMutiUserMessage_VC::removeChosen(const MassMessageChoice::Member& member) {
    const int at = choice_.remove(member);
    if (tableView_) tableView_->reloadData();
    if (at >= 0 && hListView_) hListView_->deleteColumnAtColumn(at);
    if (choice_.chosen().isEmpty()) showStrip(false);
}

void SendMutiUserMessage_VC::showStrip(bool show) {
    if (!hListView_ || !tableView_ || hListView_->isVisible() == show) return;
    hListView_->setVisible(show);
    // The table's lower edge comes from where the strip is now. With the strip at 525 and 75 high,
    // the table ends at 525 when it is shown and at 600 when it is hidden.
    const int end = show ? hListView_->y() : hListView_->y() + hListView_->height();
    tableView_->setGeometry(tableView_->x(), tableView_->y(), tableView_->width(),
                            qMax(0, end - tableView_->y()));
}

qint64 SendMutiUserMessage_VC::numberOfColumnsInListView(PNHListView*) {
    return choice_.chosen().size();
}

double SendMutiUserMessage_VC::listViewWidthForColumn(PNHListView*, quint64) {
    return kStripColumnWidth;
}

PNHListViewCell* SendMutiUserMessage_VC::listViewCellForColumn(PNHListView* list, quint64 column) {
    auto* cell = qobject_cast<RemoveUserHListViewCell*>(list->dequeueReusableCellWithIdentifier(kMassStripCellId));
    if (!cell) cell = new RemoveUserHListViewCell(kMassStripCellId);
    cell->setUser(choice_.chosen().value(qsizetype(column)));
    // Set again for reused cells too. The callback asks the cell for its member at the time of the
    // tap and captures no column number, which would be out of date once an earlier column is
    // removed.
    cell->setRemoveCallback(platform::guard(this, [this](RemoveUserHListViewCell* c) {
        // user() returns a copy of the shared pointer, so the member outlives its removal from the
        // choice during this call.
        if (c) removeChosen(c->user());
    }));
    return cell;
}

void SendMutiUserMessage_VC::chatToolbarDidHeight(UIChatToolbarBase* bar, double height) {
    BaseChat_ViewController::chatToolbarDidHeight(bar, height);
    // The strip follows the bar.
    if (hListView_ && bar) hListView_->move(hListView_->x(), int(bar->y() - kStripHeight));
}

void SendMutiUserMessage_VC::send(quint64 contentType, const QString& textOrName) {
    const auto result = choice_.send(contentType, textOrName, enterInfo_);
    if (!result.alertText.isEmpty()) AlertView_Alert::alertWithTitle(result.alertTitle, result.alertText);
    // The input is emptied only after a text has gone out: a refused send keeps what was typed,
    // and sending a picture, voice message or video leaves a half-written text in place.
    if (result.sent && contentType == Message::kContentText && messageToolbar()) {
        messageToolbar()->setText(QString());
        messageToolbar()->close();
    }
}

void SendMutiUserMessage_VC::sendTextWithContent(const QString& text) {
    send(Message::kContentText, text);
}

// For media the file name itself is the message content, and the second argument is not used. The
// empty-content check in the choice applies to text only.
void SendMutiUserMessage_VC::sendImageWithFileName(const QString& fileName, const QString&) {
    send(Message::kContentPicture, fileName);
}

void SendMutiUserMessage_VC::sendAudioWithFileName(const QString& fileName, const QString&) {
    send(Message::kContentVoice, fileName);
}

void SendMutiUserMessage_VC::sendVideoWithVideoName(const QString& videoName, const QString&) {
    send(Message::kContentVideo, videoName);
}
