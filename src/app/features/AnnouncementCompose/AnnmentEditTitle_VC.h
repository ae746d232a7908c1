#pragma once
// "修改标题": the announcement's title (a poll's from its stored poll record) in the
// announcement bar, checked and sent as an edit.
#include <functional>

#include "basescreens/BaseViewController.h"
#include "stores/AnnouncementModel.h"
#include "client/GetData/FieldLimits.h"

class UIAnnChatToolBar;
namespace platform {
class Button;
}

class AnnmentEditTitle_VC : public BaseViewController {
    Q_OBJECT
public:
    static constexpr int kMaxTitle = FieldLimits::kAnnouncementTitle;
    static inline const QString kEmptyText = QStringLiteral("请输入公告标题");
    static inline const QString kTooLongText = QStringLiteral("标题文字超出限制");

    explicit AnnmentEditTitle_VC(QObject* parent = nullptr);

    AnnouncementModel annModel;
    std::function<void(AnnmentEditTitle_VC*)> modifyAction;
    UIAnnChatToolBar* annBar() const { return annBar_; }
    platform::Button* doneButton() const { return done_; }

    // The title shown at first: a vote's, sign-up's or score's from its stored record.
    QString annTitle() const;
    static bool disableBottomBtn(int kind) { return kind >= 7 && kind <= 9; }
    // The check; empty when the title may be sent.
    static QString check(const QString& title);
    void handleSureAction();

protected:
    void viewDidLoad() override;

private:
    UIAnnChatToolBar* annBar_ = nullptr;
    platform::Button* done_ = nullptr;
};
