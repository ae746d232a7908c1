#pragma once
// "修改公告": the parts of a published announcement its publisher may change, for its kind;
// each opens an editor. After every successful edit the menu reloads the announcement from
// the store and tells its opener.
#include <functional>

#include "basescreens/BaseViewController.h"
#include "stores/AnnouncementModel.h"

struct AnnmentSubmitData;
class UIDynamicTableView;
class UITextViewEx;
namespace platform {
class Button;
}

class AnnmentEdit_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kEditTitle = QStringLiteral("修改标题");
    static inline const QString kEditText = QStringLiteral("修改内容");
    static inline const QString kEditVideo = QStringLiteral("修改视频地址");
    static inline const QString kEditReplay = QStringLiteral("重播设置");
    static inline const QString kEditNote = QStringLiteral("修改补充说明");
    static inline const QString kConfirm = QStringLiteral("您确认修改吗？");

    // The rows for a kind: three, or five for a video.
    static QStringList rowTitles(int kind);

    explicit AnnmentEdit_VC(QObject* parent = nullptr);

    AnnouncementModel annModel;
    std::function<void(AnnmentEdit_VC*)> modifyAction;
    UIDynamicTableView* tableView() const { return tableView_; }

    void handleModifyAction();
    // What a row's tap does: opens its editor (answers it).
    BaseViewController* openEditor(const QString& title);

    // The edit flow every editor shares: "温馨提示" / "您确认修改吗？"; on "确定" the record
    // (kind and organisation filled in here) goes to the service with the done button off until
    // the reply; success calls `succeeded` and pops the editor, failure shows the reply's text
    // at the bottom.
    static void confirmAndModify(BaseViewController* editor, platform::Button* doneButton,
                                 const AnnouncementModel& model, AnnmentSubmitData data,
                                 std::function<void()> succeeded);

    // The bordered field of the note and video editors: plain text, a typed line break ends
    // editing instead of going in.
    static UITextViewEx* makeEditField(QWidget* parent, const QRectF& frame, const QString& text,
                                       const QString& placeholder);

protected:
    void viewDidLoad() override;

private:
    UIDynamicTableView* tableView_ = nullptr;
};
