#pragma once
// "发布视频": the video button's composer. The user types the address of a video and a
// coloured description; send either sends a video message (content type 4) to the chat it was
// opened for and closes, or, with communicate type 7, leaves the description in the session
// and hands the address back to the opener, which sends it its own way and closes this screen.
//
// The address is trimmed and only its scheme and host are lower-cased (a path's case is the
// server's business); only http, https, rtmp and rtsp addresses are taken.
#include <QtCore/QPointer>

#include <functional>

#include "basescreens/BaseViewController.h"
#include "basescreens/ChatToolbarSeam.h"

class QPlainTextEdit;
class UIColorChatToolBar;

class SendVideoViewController : public BaseViewController, public UIChatToolbarDelegate {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("发布视频");
    static inline const QString kLinkPlaceholder = QStringLiteral("请输入视频链接地址");
    static inline const QString kDescriptionPlaceholder = QStringLiteral("请输入视频描述");
    static inline const QString kInvalidLinkText = QStringLiteral("输入有效视频的URL地址");
    static constexpr int kHandBack = 7;
    static constexpr int kActivity = 9;
    static constexpr quint64 kVideoContentType = 4;
    static constexpr double kLinkHeight = 120;

    explicit SendVideoViewController(QObject* parent = nullptr);

    int communicateType = kHandBack;
    QString opt_id;
    std::function<void(const QString& link)> callback;
    // Before the screen loads: the description preset. After: the bar's text, trimmed.
    QString text() const;
    void setText(const QString& t) { text_ = t; }

    // The address as it is sent, or empty when the text is not one address the composer takes.
    static QString linkToSend(const QString& typed);

    UIColorChatToolBar* toolbar() const { return toolbar_; }
    QPlainTextEdit* textLinkAddress() const { return textLinkAddress_; }

    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;
    // What the send button does.
    void send();
    // Installs the composer behind every bar's video button.
    static void installComposer();

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void linkChanged();

    QString text_;
    UIColorChatToolBar* toolbar_ = nullptr;
    QPlainTextEdit* textLinkAddress_ = nullptr;
};
