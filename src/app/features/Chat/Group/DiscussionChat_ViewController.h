#pragma once
// The chat of a tag discussion group: the group's tags and city in a strip above the messages,
// pages of 20, pushed messages of this group as they come, and text, pictures, voice messages
// and video links sent through the group's discussion logic. Files and calls are not offered.
//
//   auto* chat = new DiscussionChat_ViewController;
//   chat->setDiscussionModel(group);   // none: the screen shows the bare title and nothing else
//   BaseViewController::pushViewController(chat, true);
#include <QtCore/QPointer>

#include "basescreens/DiscussionModel.h"
#include "features/Chat/BaseChat_ViewController.h"
#include "stores/NewMessage.h"

class QLabel;

class DiscussionChat_ViewController : public BaseChat_ViewController {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    inline static const QString kPushedNotice =
        QStringLiteral("postDiscussionGroupAddMessageToCell");

    explicit DiscussionChat_ViewController(QObject* parent = nullptr);
    ~DiscussionChat_ViewController() override;

    DiscussionModelPtr discussionModel() const { return discussionModel_; }
    void setDiscussionModel(DiscussionModelPtr model) { discussionModel_ = std::move(model); }

    // The strip of tags; null when the group has none.
    QWidget* tagBar() const { return tagBar_; }
    QList<QLabel*> tagChips() const;

    void loadMoreData() override;
    void sendTextWithContent(const QString& text) override;
    void sendImageWithFileName(const QString& fileName, const QString& description) override;
    void sendAudioWithFileName(const QString& fileName, const QString& description) override;
    void sendVideoWithVideoName(const QString& videoName, const QString& description) override;

protected:
    void viewDidLoad() override;

private:
    void buildTagBar();
    void requestPage(bool first);
    void send(int kind, const QString& textFileOrUrl, const QString& description);

    DiscussionModelPtr discussionModel_;
    QPointer<QWidget> tagBar_;
};
