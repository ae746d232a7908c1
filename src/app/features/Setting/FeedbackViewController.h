#pragma once
// "反馈信息": a free text sent to the server as typed; only an empty text is refused. The
// session answers with its alerts and closes the form after a success.
#include <QtCore/QPointer>

#include <QtWidgets/QTextEdit>

#include "basescreens/BaseViewController.h"
#include "ui/Button.h"

class FeedbackViewController : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("反馈信息");
    static inline const QString kCommitTitle = QStringLiteral("提  交");
    static inline const QString kEmptyText = QStringLiteral("反馈信息不能为空哦！");
    static constexpr double kCornerRadius = 7;
    static constexpr double kButtonFromBottom = 20 + 44 + 300;

    explicit FeedbackViewController(QObject* parent = nullptr);

    QTextEdit* feedbackText() const { return feedbackText_; }
    platform::Button* commitButton() const { return commitButton_; }
    void commitFeedback();

protected:
    void viewDidLoad() override;

private:
    QPointer<QTextEdit> feedbackText_;
    QPointer<platform::Button> commitButton_;
};
