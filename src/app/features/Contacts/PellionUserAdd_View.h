#pragma once
// The pages of the in-app contacts picker and the pieces it shares with the address-book
// picker: friends by friend group, organisation members by organisation and qun members by
// qun, each section listing only the people not left out and counting them in its header.
// All pages and the strip share one choice, kept by uid: a person chosen in any row shows as
// chosen in every row of his, and appears once in the strip.
#include <QtCore/QStringList>

#include <functional>
#include <memory>

#include "ContactCells.h"
#include "Contact_View.h"
#include "RadioUser_View.h"
#include "uikit/PNHListView.h"

class CD_Organization;
class CD_User_Protocol;
class PNAvatarViewEx;
class QLabel;
namespace platform {
class Button;
}

// The people chosen, in the order chosen, one per uid.
class AddPeopleChoice {
public:
    using Person = std::shared_ptr<CD_User_Protocol>;
    const QList<Person>& chosen() const { return chosen_; }
    bool isEmpty() const { return chosen_.isEmpty(); }
    bool contains(const QString& uid) const { return indexOf(uid) >= 0; }
    qsizetype indexOf(const QString& uid) const;
    // Chooses the person, or unchooses whoever of that uid is chosen; answers whether he is
    // chosen now.
    bool toggle(const Person& person);
    // Removes that uid; answers the column it had, or -1.
    qsizetype remove(const QString& uid);
    QStringList uids() const;

private:
    QList<Person> chosen_;
};

// A column of a picker's strip: an avatar, the name under it and a delete badge; a tap
// anywhere on it asks to remove what it shows.
class AddPeopleStripCell : public PNHListViewCell {
    Q_OBJECT
public:
    static constexpr double kColumnWidth = 60;
    static constexpr double kStripHeight = 75;

    explicit AddPeopleStripCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    PNAvatarViewEx* avatarView() const { return avatarView_; }
    QLabel* nameLbl() const { return nameLbl_; }
    std::function<void(AddPeopleStripCell*)> removeCallback;

    // Makes the picker's strip: grey, a line along its top, hidden.
    static PNHListView* makeStrip(const QRectF& frame, PNHListViewDelegate* delegate, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    PNAvatarViewEx* avatarView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
};

// A chosen person in the in-app picker's strip.
class PellionUser_HListViewCell : public AddPeopleStripCell {
    Q_OBJECT
public:
    using AddPeopleStripCell::AddPeopleStripCell;
    std::shared_ptr<CD_User_Protocol> user() const { return user_; }
    void setUser(const std::shared_ptr<CD_User_Protocol>& user);

private:
    std::shared_ptr<CD_User_Protocol> user_;
};

// A person row with a check mark on the right; the avatar opens the person's details.
class PellionUserCheck_Cell : public ContactCell_User {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;
    explicit PellionUserCheck_Cell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    std::shared_ptr<CD_User_Protocol> user() const { return user_; }
    void setUser(const std::shared_ptr<CD_User_Protocol>& user, bool chosen);
    bool chosen() const { return chosen_; }
    void setChosen(bool chosen);
    // The glyph the mark shows.
    QString glyphCode() const;

private:
    platform::Button* radioBtn_ = nullptr;
    std::shared_ptr<CD_User_Protocol> user_;
    bool chosen_ = false;
};

// An organisation's section: every stored member not left out, read when first needed.
class PellionUserAddORG_HView : public ContactHeaderView_Radio {
    Q_OBJECT
public:
    // `offered`: how many members the section offers before it reads them.
    PellionUserAddORG_HView(const QSizeF& size, const std::shared_ptr<CD_Organization>& org,
                            const QStringList& filterUids, qint64 offered, QWidget* parent = nullptr);
    std::shared_ptr<CD_Organization> objORG() const { return objORG_; }
    QString headerId() const override;

private:
    std::shared_ptr<CD_Organization> objORG_;
};

class PellionUserAdd_View : public Contact_View {
    Q_OBJECT
public:
    explicit PellionUserAdd_View(const QRectF& frame, QWidget* parent = nullptr);

    QStringList filterUids;
    // The choice every page and the strip share.
    std::shared_ptr<AddPeopleChoice> choice;
    std::function<void(PellionUserAdd_View*)> chosenCallback;

    void viewLoaded() override;
    // Reloads the list when it was built.
    void reloadViewData();
    // Chooses or unchooses the person of the row, as a tap does.
    void chooseRow(const platform::IndexPath& ip);
    // The section titles, "name (count)".
    QStringList sectionTitles() const;

    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void contactHeaderViewLongTouched(ContactHeaderView*, qint64) override {}

protected:
    virtual QList<ContactHeaderView*> buildHeaders() = 0;
    QSizeF headerSize() const;
};

class PellionUserAddFriend_View : public PellionUserAdd_View {
    Q_OBJECT
public:
    using PellionUserAdd_View::PellionUserAdd_View;

protected:
    QList<ContactHeaderView*> buildHeaders() override;
};

class PellionUserAddORG_View : public PellionUserAdd_View {
    Q_OBJECT
public:
    using PellionUserAdd_View::PellionUserAdd_View;
    QString filterOid;

protected:
    QList<ContactHeaderView*> buildHeaders() override;
};

class PellionUserAddQun_View : public PellionUserAdd_View {
    Q_OBJECT
public:
    using PellionUserAdd_View::PellionUserAdd_View;
    QString filterQid;

protected:
    QList<ContactHeaderView*> buildHeaders() override;
};
