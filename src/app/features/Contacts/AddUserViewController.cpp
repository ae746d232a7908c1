/*
 * Shows a fixed menu of four rows and, on a tap, pushes the matching screen for adding people. The
 * target, a kind and an id, is set on the menu before it is pushed and copied into whichever
 * screen opens next. The row index links the two halves: viewDidLoad builds the rows in the order
 * in which openWay numbers its cases.
 */
#include "AddUserViewController.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

#include "AddUser_PhoneNumViewController.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "IPhoneContact_VC.h"
#include "PellionUserAdd_VC.h"
#include "SearchOrAddFriendViewController.h"
#include "uikit/PNFont.h"
#include "uikit/PNFrameTransform.h"
#include "uikit/PNIcon.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/ImageView.h"

namespace {
constexpr double kMenuIconSize = 22;
constexpr double kMenuHeaderHeight = 10;
}  // namespace

AddUserViewController::AddUserViewController(QObject* parent)
    : BaseStaticTable_VC(platform::TableView::Style::Grouped, parent) {}

void AddUserViewController::open(int communicateType, const QString& belongId) {
    auto* menu = new AddUserViewController;
    // The target is stored before the push, since viewDidLoad picks the title from it.
    menu->nowCommunicateType = communicateType;
    menu->belongId = belongId;
    BaseViewController::pushViewController(menu, true);
}

QString AddUserViewController::titleForType(int communicateType) {
    switch (communicateType) {
    case kFriends: return QStringLiteral("添加好友");
    case kOrganization: return QStringLiteral("添加组织成员");
    case kQun: return QStringLiteral("邀请新成员");
    default: return QString();
    }
}

void AddUserViewController::viewDidLoad() {
    BaseStaticTable_VC::viewDidLoad();
    attachLeftBackButton();
    const QString title = titleForType(nowCommunicateType);
    // An unknown kind gives an empty string, and the title is then left as the base class set it.
    if (!title.isEmpty()) setTitle(title);
    // An empty widget 10 high, used as spacing above the first row.
    auto* header = new QWidget;
    PNView::setSize(header, QSizeF(viewWidth(), kMenuHeaderHeight));
    addStaticHeader(header, nullptr);
    // The order is a contract with openWay: moving a line here without moving its case there would
    // make a row open another row's screen.
    const struct {
        QString glyph;
        QString title;
    } rows[] = {{PNIconCodes::E845, kByPhoneTitle},
                {PNIconCodes::E84E, kByNameTitle},
                {PNIconCodes::E844, kContactsTitle},
                {PNIconCodes::E856, kAddressBookTitle}};
    // The bound must follow the number of entries in rows: a lower one hides rows and a higher one
    // reads past the array.
    for (int i = 0; i < 4; ++i) {
        const auto& row = rows[i];
        // Though row is a reference into the local array, capturing it copies the glyph and title,
        // so the cell can be built after viewDidLoad has returned. The index i is copied for the
        // same reason.
        addStaticCellWithBlock([this, row](QObject*) { return buildCellWithIcon(row.glyph, row.title); },
                               [i](StaticCellOBJ*, QObject* owner) {
                                   // The tap works on the owner it is handed and not on a captured
                                   // this; an owner that is not this class casts to null and the
                                   // tap is ignored.
                                   QPointer<AddUserViewController> self(qobject_cast<AddUserViewController*>(owner));
                                   if (self) self->openWay(i);
                               });
    }
    reloadData();
}

platform::TableViewCell* AddUserViewController::buildCellWithIcon(const QString& glyph, const QString& title) {
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Default, QStringLiteral("cell"));
    PNView::setSize(cell, QSizeF(viewWidth(), kRowHeight));
    cell->setAccessoryType(platform::TableViewCell::AccessoryType::DisclosureIndicator);
    // The icon and text colours are taken from the theme at build time, so a cell keeps them until
    // it is built again.
    const auto theme = PNColor::c();
    cell->imageView()->setImage(
        QPixmap::fromImage(PNIcon::imageWithCodeHexColor(glyph, theme->pn_more_cell_icon(), kMenuIconSize)));
    cell->textLabel()->setText(title);
    cell->textLabel()->setFont(PNFont::font().pn_middle());
    cell->textLabel()->setStyleSheet(
        QStringLiteral("color: %1;").arg(PNString::color(theme->pn_more_cell_text()).name()));
    return cell;
}

// Each case gives its new screen the same target before pushing it. A row outside 0 to 3 does
// nothing.
void AddUserViewController::openWay(int row) {
    switch (row) {
    case 0: {
        auto* screen = new AddUser_PhoneNumViewController;
        screen->nowCommunicateType = nowCommunicateType;
        screen->belongId = belongId;
        BaseViewController::pushViewController(screen, true);
        break;
    }
    case 1: {
        auto* screen = new SearchOrAddFriendViewController;
        screen->nowCommunicateType = nowCommunicateType;
        screen->belongId = belongId;
        BaseViewController::pushViewController(screen, true);
        break;
    }
    case 2: {
        auto* screen = new PellionUserAdd_VC;
        // This screen's field is named communicateType, without the prefix that the other three
        // use.
        screen->communicateType = nowCommunicateType;
        screen->belongId = belongId;
        BaseViewController::pushViewController(screen, true);
        break;
    }
    case 3: {
        auto* screen = new IPhoneContact_VC;
        screen->nowCommunicateType = nowCommunicateType;
        screen->belongId = belongId;
        // The second argument is a title here, where the other pushes pass the animation flag.
        BaseViewController::pushViewController(screen, kAddressBookTitle);
        break;
    }
    default: break;
    }
}
