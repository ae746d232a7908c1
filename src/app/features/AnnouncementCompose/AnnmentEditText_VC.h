#pragma once
// "修改内容": the announcement's content (a poll's from its stored poll record), required for
// text, SMS and poll kinds.
#include <functional>

#include "basescreens/BaseViewController.h"
#include "stores/AnnouncementModel.h"
#include "client/GetData/FieldLimits.h"

class UIAnnChatToolBar;
namespace platform {
class Button;
}

class AnnmentEditText_VC : public BaseViewController {
    Q_OBJECT
public:
    static constexpr int kMaxContent = FieldLimits::kAnnouncementText;
    static inline const QString kEmptyText = QStringLiteral("请输入公告内容");
    static inline const QString kTooLongText = QStringLiteral("内容文字超出限制");

    explicit AnnmentEditText_VC(QObject* parent = nullptr);

    AnnouncementModel annModel;
    std::function<void(AnnmentEditText_VC*)> modifyAction;
    UIAnnChatToolBar* annBar() const { return annBar_; }
    platform::Button* doneButton() const { return done_; }

    QString annText() const;
    // Text, SMS, vote, sign-up and score need content.
    static bool necessary(int kind);
    static QString check(int kind, const QString& content);
    void handleSureAction();

protected:
    void viewDidLoad() override;

private:
    UIAnnChatToolBar* annBar_ = nullptr;
    platform::Button* done_ = nullptr;
};
