#pragma once
// The add-people menu: four ways to add people to one target (friends, an organisation or a
// qun), each opening its screen with the same target: by phone number, by user name, from the
// app's own contacts and from the address book.
#include "basescreens/BaseStaticTable_VC.h"

namespace platform {
class TableViewCell;
}

class AddUserViewController : public BaseStaticTable_VC {
    Q_OBJECT
public:
    // Target kinds, in the values of the conversation kind.
    static constexpr int kFriends = 1;
    static constexpr int kOrganization = 2;
    static constexpr int kQun = 3;
    static constexpr double kRowHeight = 48;
    static inline const QString kByPhoneTitle = QStringLiteral("输入手机号添加");
    static inline const QString kByNameTitle = QStringLiteral("输入用户名添加");
    static inline const QString kContactsTitle = QStringLiteral("Pellion通讯录添加");
    static inline const QString kAddressBookTitle = QStringLiteral("从通讯录文件添加");

    explicit AddUserViewController(QObject* parent = nullptr);

    // Set before the push.
    int nowCommunicateType = 0;
    QString belongId;

    // Pushes the menu for the target, animated.
    static void open(int communicateType, const QString& belongId = QString());
    // The navigation title for a kind ("" for an unknown one).
    static QString titleForType(int communicateType);

    platform::TableViewCell* buildCellWithIcon(const QString& glyph, const QString& title);
    // Opens the way of the row (0 to 3), as a tap on it does.
    void openWay(int row);

protected:
    void viewDidLoad() override;
};
