#pragma once
// "从通讯录文件添加": chooses people from the address book (a vCard file the user picks) and
// sends their numbers in one request to the add-people target. The entries are sorted by the
// pinyin of their names and shown in sections by its first character with an index beside the
// list; a search (0.2 s after typing) matches pinyin, name or number; the chosen entries
// gather in a strip along the bottom. Nothing read from the address book is stored, and only
// the chosen entries are sent.
#include <QtCore/QPointer>

#include <memory>

#include "basescreens/BaseTable_ViewController.h"
#include "Logic/ContactBookList.h"
#include "uikit/PNHListView.h"
#include "foundation/Dispatch.h"

class IPhoneContactSearch_View;
class SDProgressView;
namespace platform {
class Button;
class SearchField;
}

class IPhoneContact_VC : public BaseTable_ViewController, public PNHListViewDelegate {
    Q_OBJECT
public:
    static constexpr double kSearchBarHeight = 44;
    static constexpr double kHeaderHeight = 30;
    static constexpr qint64 kLoadDelayMs = 100;
    static constexpr qint64 kSearchDelayMs = 200;
    static inline const QString kNoticeTitle = QStringLiteral("温馨提示");
    static inline const QString kRefusedText =
        QStringLiteral("请选择一个vCard通讯录文件（.vcf），以允许Pellion读取您的通讯录");
    static inline const QString kTooLargeText =
        QStringLiteral("通讯录文件太大（超过16MB），请选择较小的vCard通讯录文件");
    static inline const QString kNoPeopleLog = QStringLiteral("获取通讯录中的所有人 失败!");
    static inline const QString kNoneChosenText = QStringLiteral("请选择用户！");

    explicit IPhoneContact_VC(QObject* parent = nullptr);
    ~IPhoneContact_VC() override;

    int nowCommunicateType = 0;
    QString belongId;

    const ContactBookList& book() const { return book_; }
    const QList<std::shared_ptr<PNContactItem>>& choseUsers() const { return choseUsers_; }
    platform::SearchField* searchBar() const { return searchBar_; }
    IPhoneContactSearch_View* searchView() const;
    PNHListView* hListView() const { return hListView_; }
    SDProgressView* loadingView() const;
    platform::Button* doneButton() const;

    void _loadContactDatas();
    void _onSearchUsers();
    void _handleSelectItem(const std::shared_ptr<PNContactItem>& item);
    void _removeContactItem(const std::shared_ptr<PNContactItem>& item);
    void _handleContactDone();
    // Chooses or unchooses the entry of a main-list row, as a tap does.
    void chooseRow(const platform::IndexPath& ip);
    QString confirmationText(qsizetype count) const;

    int numberOfSections(platform::TableView* tv) override;
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForHeader(platform::TableView* tv, int section) override;
    QWidget* viewForHeader(platform::TableView* tv, int section) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    QStringList sectionIndexTitles(platform::TableView* tv) override;

    qint64 numberOfColumnsInListView(PNHListView* list) override;
    double listViewWidthForColumn(PNHListView* list, quint64 column) override;
    PNHListViewCell* listViewCellForColumn(PNHListView* list, quint64 column) override;

protected:
    void viewDidLoad() override;

private:
    void showStrip(bool show);
    void sendChoice(const QVariantList& users);
    void finish(const QString& msg, bool succeeded);
    void removeLoading();

    ContactBookList book_;
    QList<std::shared_ptr<PNContactItem>> choseUsers_;
    platform::SearchField* searchBar_ = nullptr;
    QPointer<IPhoneContactSearch_View> searchView_;
    QPointer<PNHListView> hListView_;
    QPointer<SDProgressView> loadingView_;
    QPointer<SDProgressView> progressView_;
    QPointer<platform::Button> doneButton_;
    platform::TimerPtr searchTimer_;
    platform::TimerPtr loadTimer_;
};
