#pragma once
// The people pages of the forward-target chooser: friends by friend group, organisations with
// their members and quns with their members, each a list of collapsible sections whose headers
// can themselves be chosen (organisations and quns). A page keeps at most one choice, a person
// or a header, and reports every change to its chooser. Marks are drawn from the page's own
// choice (by uid), so one person listed in several sections shows the same mark and nothing is
// left on the shared person records.
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <functional>
#include <memory>

#include "ContactCells.h"
#include "ContactHeaderView.h"
#include "Contact_View.h"

class CD_FriendGroup;
class CD_Organization;
class CD_Qun;
class CD_User;
class QLabel;
namespace platform {
class Button;
}

// Whether the person may be chosen where only organisation users may.
bool radioIsOrganizationUser(const std::shared_ptr<CD_User_Protocol>& person);

class ContactHeaderView_Radio : public ContactHeaderView {
    Q_OBJECT
public:
    static constexpr double kHeaderHeight = 48;
    static constexpr double kRadioWidth = 50;
    static constexpr double kGlyphSize = 25;

    ContactHeaderView_Radio(const QSizeF& size, QWidget* parent = nullptr);

    bool hiddenChooseButton() const { return hiddenChooseButton_; }
    void setHiddenChooseButton(bool hidden);
    QStringList filterUids() const { return filterUids_; }
    // The listed people leave the header and its count.
    void setFilterUids(const QStringList& uids);
    bool chosen() const { return chosen_; }
    void setChosen(bool chosen);
    std::function<void(ContactHeaderView_Radio*)> choseCallback;

    // The widgets are made when the header is first shown or asked for.
    platform::Button* radioBtn();
    QLabel* nameLbl();
    QString title() const;
    // The glyph code the button shows.
    QString glyphCode() const;
    void _handleCheckBtnClick();

protected:
    // Takes the people (the filter leaves out its uids), to be sorted in the contacts order
    // when first read, and writes "name (count)".
    void takePeople(const QString& name, Rows people);
    // The same with the people read when first needed; `count` is how many there will be.
    void takePeopleLater(const QString& name, qsizetype count, std::function<Rows()> load);
    void buildContent() override;
    void onLeftViewFrameChanged() override;

private:
    void applyTitle();
    void applyGlyph();

    platform::Button* radioBtn_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QString name_;
    QStringList filterUids_;
    qsizetype laterCount_ = -1;  // the count of people not read yet, or -1
    bool hiddenChooseButton_ = false;
    bool chosen_ = false;
};

class ContactHeaderView_RadioFriend : public ContactHeaderView_Radio {
    Q_OBJECT
public:
    ContactHeaderView_RadioFriend(const QSizeF& size, const std::shared_ptr<CD_FriendGroup>& group,
                                  const QStringList& filterUids, QWidget* parent = nullptr);
    std::shared_ptr<CD_FriendGroup> friendGroup() const { return friendGroup_; }
    QString headerId() const override;

private:
    std::shared_ptr<CD_FriendGroup> friendGroup_;
};

class ContactHeaderView_RadioORG : public ContactHeaderView_Radio {
    Q_OBJECT
public:
    // `offered`: how many members the section offers before it reads them (the page counts
    // every organisation's at once).
    ContactHeaderView_RadioORG(const QSizeF& size, const std::shared_ptr<CD_Organization>& org,
                               const QStringList& filterUids, qint64 offered, QWidget* parent = nullptr);
    std::shared_ptr<CD_Organization> objORG() const { return objORG_; }
    QString headerId() const override;

private:
    std::shared_ptr<CD_Organization> objORG_;
};

class ContactHeaderView_RadioQun : public ContactHeaderView_Radio {
    Q_OBJECT
public:
    ContactHeaderView_RadioQun(const QSizeF& size, const std::shared_ptr<CD_Qun>& qun,
                               const QStringList& filterUids, QWidget* parent = nullptr);
    std::shared_ptr<CD_Qun> qunOBj() const { return qunOBj_; }
    QString headerId() const override;

private:
    std::shared_ptr<CD_Qun> qunOBj_;
};

class RadioUser_Cell : public ContactCell_User {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 56;
    explicit RadioUser_Cell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    void setMustOrganizationUsr(bool must) { mustOrganizationUsr_ = must; }
    std::shared_ptr<CD_User_Protocol> user() const { return user_; }
    void setUser(const std::shared_ptr<CD_User_Protocol>& user, bool chosen);
    bool chosen() const { return chosen_; }
    void setChosen(bool chosen);
    QString glyphCode() const { return glyphCode_; }

private:
    platform::Button* radioBtn_ = nullptr;
    std::shared_ptr<CD_User_Protocol> user_;
    QString glyphCode_;
    bool mustOrganizationUsr_ = false;
    bool chosen_ = false;
};

class RadioUser_View : public Contact_View {
    Q_OBJECT
public:
    explicit RadioUser_View(const QRectF& frame, QWidget* parent = nullptr);

    QStringList filterUids() const { return filterUids_; }
    void setFilterUids(const QStringList& uids) { filterUids_ = uids; }
    bool mustOrganizationUsr() const { return mustOrganizationUsr_; }
    void setMustOrganizationUsr(bool must) { mustOrganizationUsr_ = must; }
    std::shared_ptr<CD_User_Protocol> chosenUser() const { return chosenUser_; }
    ContactHeaderView_Radio* chosenHeader() const { return chosenHeader_; }
    std::function<void(RadioUser_View*)> chosenCallback;

    void viewLoaded() override;
    // Clears the choice and reports it.
    void resetChosenStatus();
    void handleChooseUser(const std::shared_ptr<CD_User_Protocol>& user, ContactHeaderView_Radio* header);
    // Chooses the row at the index path as a tap does.
    void chooseRow(const platform::IndexPath& ip);

    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void contactHeaderViewLongTouched(ContactHeaderView*, qint64) override {}

protected:
    // The page's headers, built from its source and filters.
    virtual QList<ContactHeaderView_Radio*> buildHeaders() = 0;
    // Adds the page's filter to the header and wires its choice button.
    void addTableItem(ContactHeaderView_Radio* header, QList<ContactHeaderView*>& into);
    QSizeF headerSize() const;

private:
    QStringList filterUids_;
    bool mustOrganizationUsr_ = false;
    std::shared_ptr<CD_User_Protocol> chosenUser_;
    QPointer<ContactHeaderView_Radio> chosenHeader_;
};

class RadioUserFriend_View : public RadioUser_View {
    Q_OBJECT
public:
    using RadioUser_View::RadioUser_View;

protected:
    QList<ContactHeaderView_Radio*> buildHeaders() override;
};

class RadioUserORG_View : public RadioUser_View {
    Q_OBJECT
public:
    using RadioUser_View::RadioUser_View;
    bool hiddenHeaderRadio = false;
    QStringList filterOids;

protected:
    QList<ContactHeaderView_Radio*> buildHeaders() override;
};

class RadioUserQun_View : public RadioUser_View {
    Q_OBJECT
public:
    using RadioUser_View::RadioUser_View;
    bool hiddenHeaderRadio = false;
    QStringList filterQids;

protected:
    QList<ContactHeaderView_Radio*> buildHeaders() override;
};
