#pragma once
// "Pellion通讯录添加": chooses people from the app's own contacts (friends by friend group,
// organisation members, qun members) and adds them in one request to the add-people target.
// People already in the target are listed nowhere (for friends: every friend and the user
// himself, and there is no friends page); the target organisation or qun is not a section.
// The chosen people gather in a strip along the bottom; Done asks first, covers the screen
// while the request runs, closes on success and keeps the choice on failure.
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <memory>

#include "basescreens/BaseViewController.h"
#include "uikit/PNHListView.h"

class AddPeopleChoice;
class PellionUserAdd_View;
class SDProgressView;
class SNPageBar;
namespace platform {
class Button;
}

class PellionUserAdd_VC : public BaseViewController, public PNHListViewDelegate {
    Q_OBJECT
public:
    static constexpr double kTabBarHeight = 40;
    static inline const QString kNoneChosenText = QStringLiteral("请选择用户!");

    explicit PellionUserAdd_VC(QObject* parent = nullptr);
    ~PellionUserAdd_VC() override;

    int communicateType = 0;
    QString belongId;

    const QStringList& filterUids() const { return filterUids_; }
    std::shared_ptr<AddPeopleChoice> choice() const { return choice_; }
    QList<PellionUserAdd_View*> pages() const;
    QStringList itemTitles() const;
    bool selectTab(const QString& title);
    PNHListView* hListView() const { return hListView_; }
    platform::Button* doneButton() const;
    SDProgressView* progressView() const;

    // Spreads the choice to the strip and every page but the one given (null: all).
    void reloadChosenUserWithoutView(PellionUserAdd_View* page);
    void _removeUserFromHListView(const QString& uid);
    void _handlePellionDone();
    // The confirmation's text for the number chosen.
    QString confirmationText(qsizetype count) const;

    qint64 numberOfColumnsInListView(PNHListView* list) override;
    double listViewWidthForColumn(PNHListView* list, quint64 column) override;
    PNHListViewCell* listViewCellForColumn(PNHListView* list, quint64 column) override;

protected:
    void viewDidLoad() override;

private:
    void _askFilterUids();
    void sendChoice();
    void finish(const QString& msg, bool succeeded);
    void layoutPages();

    QStringList filterUids_;
    std::shared_ptr<AddPeopleChoice> choice_;
    SNPageBar* tabPageBar_ = nullptr;
    QList<QPointer<PellionUserAdd_View>> pages_;
    QPointer<PNHListView> hListView_;
    QPointer<platform::Button> doneButton_;
    QPointer<SDProgressView> progressView_;
};
