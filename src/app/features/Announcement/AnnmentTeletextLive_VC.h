#pragma once
// "图文速记": an announcement's teletext line, newest first: time rows and the text and
// picture posts between them. Readers follow it; in edit mode its managers post through the
// input bar and delete posts by a long press.
#include "basescreens/BaseBar_ViewController.h"
#include "Logic/ShortHandsLogic.h"
#include "stores/AnnouncementModel.h"
#include "uikit/PullRefreshTableView.h"
#include "uikit/UIDynamicTableView.h"

class QLabel;
class AnnmentTeletextLive_Cell;

class AnnmentTeletextLive_VC : public BaseBar_ViewController,
                               public PullRefreshTableDelegate,
                               public UIDynamicTableViewDelegage {
    Q_OBJECT
public:
    static inline const QString kEmptyText = QStringLiteral("暂无内容");
    static inline const QString kNoNewText = QStringLiteral("暂无新数据");
    static inline const QString kAllLoadedText = QStringLiteral("全部数据加载完毕");
    static inline const QString kEmptyPostText = QStringLiteral("内容不能为空");
    static inline const QString kDeleteOne = QStringLiteral("删除本条内容");
    static inline const QString kDeleteAll = QStringLiteral("删除全部内容");
    // The bar's picture, emoticon and link buttons.
    static constexpr quint64 kEditButtons = 56;

    // One row: a time row (with its flags) or a content row, for the item at `index`.
    struct Row {
        bool time = false;
        int index = 0;
        bool isFirst = false;
        bool isLast = false;
        bool isEnd = false;
    };
    static QList<Row> rowsFor(const QList<ShortHandsItem>& datas);

    explicit AnnmentTeletextLive_VC(QObject* parent = nullptr);

    AnnouncementModel annModel;
    bool isEditMode = false;
    QList<ShortHandsItem> datas;
    UIDynamicTableView* tableView() const { return tableView_; }
    QLabel* emptyLabel() const { return emptyLbl_; }
    // The pull-up footer said nothing older is left.
    bool footerNoMoreData() const { return footerNoMore_; }

    void sendTextWithContent(const QString& text) override;
    void sendImageWithFileName(const QString& fileName, const QString& description) override;

    void handleHeaderRefresh();
    void handleFooterRefresh();
    void handlerSendSuccess();
    void handleInsertWithModels(const QList<ShortHandsItem>& models, int position);
    void handleAppendWithModels(const QList<ShortHandsItem>& models);
    void relaodViewWithPositon(int position);
    void handleLongTouchEvent(AnnmentTeletextLive_Cell* cell);
    void handleRemoveOneMessage(const QString& msgId);
    void handlerRemoveAllMessages();
    void removeShortHandsById(const QString& msgId);

    // The pull-down and pull-up strips.
    void pullRefreshTableDidTriggerRefresh(int which) override;
    bool pullRefreshTableDataSourceIsLoading(QWidget* view) override;
    std::optional<bool> pullRefreshTableDataSourceIsLoadDone(QWidget* view) override;
    void scrollViewDidEndDragging(UIDynamicTableView* view, bool willDecelerate) override;

protected:
    void viewDidLoad() override;

private:
    void endRefreshing(PullRefreshStripView* strip);
    ShortHandsParamModel params(unsigned type, const ShortHandsItem* boundary) const;

    UIDynamicTableView* tableView_ = nullptr;
    QLabel* emptyLbl_ = nullptr;
    bool footerNoMore_ = false;
    bool headerLoading_ = false;
    bool footerLoading_ = false;
    QPointer<PullRefreshTableHeaderView> header_;
    QPointer<PullRefreshTableFooterView> footer_;
};
