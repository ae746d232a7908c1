#pragma once
// What the toolbar screens need of the chat input bar and of the composer screens, which the
// chat input and video parts of the app provide. The bar is `UIChatToolbarBase` (the chat
// input part derives its bar from it and installs a maker with setFactory); the composers are
// std::function makers in ChatToolbarComposers::shared(). A screen whose maker is missing gets
// no bar, and a button whose composer is missing does nothing.
//
// Also here: ChatToolbarActions, the one handling of the bar's buttons shared by every toolbar
// screen, and ChatTableBarLayout, the table-above-the-bar layout of the table toolbar screens.
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

#include "foundation/PNRange.h"

class BaseViewController;
class BaseTable_ViewController;
class UITableViewEx;
class UIChatToolbarBase;

namespace platform {
class Button;
class ViewController;
}  // namespace platform

// The bar's button codes, one bit each, as the bar reports them.
enum UIChatToolbarButtonType : int {
    UIChatToolbarButtonCall = 2,
    UIChatToolbarButtonVoice = 4,
    UIChatToolbarButtonPicture = 8,
    UIChatToolbarButtonFace = 16,
    UIChatToolbarButtonLink = 32,
    UIChatToolbarButtonVideo = 64,
    UIChatToolbarButtonSend = 128,
    UIChatToolbarButtonFile = 256,
    UIChatToolbarButtonVote = 512,
};

class UIChatToolbarDelegate {
public:
    virtual ~UIChatToolbarDelegate() = default;
    // A bottom button was tapped (the bar has closed its keyboard or face panel first), or send
    // with code 128.
    virtual void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) {}
    // The bar's total height: its own, plus the keyboard or face panel when one is open.
    virtual void chatToolbarDidHeight(UIChatToolbarBase* bar, double height) {}
    // `text` was appended to the end of the input; `range` is where it lies in the new text.
    virtual void chatToolbarInsertText(UIChatToolbarBase* bar, const QString& text, PNRange range) {}
    // `text` was removed from the end of the input; `range` is where it lay in the old text.
    virtual void chatToolbarDeleteText(UIChatToolbarBase* bar, const QString& text, PNRange range) {}
};

// The chat input bar as the toolbar screens see it.
class UIChatToolbarBase : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDefaultHeight = 81;

    explicit UIChatToolbarBase(QWidget* parent = nullptr);

    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    // Closes the keyboard or the face panel (reporting the new height), clearing keyboardUp.
    virtual void close() = 0;
    // The bottom buttons whose codes are in the mask are hidden (a bar without such buttons
    // ignores it).
    virtual void setHideButtonType(quint64 mask) {}
    virtual quint64 hideButtonType() const { return 0; }

    // The bar's own height without keyboard or face panel; observers get defaultHeightChanged.
    double defaultHeight() const { return defaultHeight_; }
    void setDefaultHeight(double h);
    // The keyboard or the face panel is open.
    bool keyboardUp() const { return keyboardUp_; }
    // Whether a panel that takes room (the face panel, a keyboard of some height) is open over
    // the screen: a tap on the messages then only closes it. Typing on the desktop opens no
    // keyboard on the screen, so taps and the wheel reach the messages as they are.
    virtual bool coversMessages() const { return keyboardUp_; }
    UIChatToolbarDelegate* delegate() const { return delegate_; }
    void setDelegate(UIChatToolbarDelegate* d) { delegate_ = d; }
    // Remembers y and moves the bar so that its bottom edge is at y.
    virtual void setBottomY(double y);
    double bottomY() const { return bottomY_; }

    // The maker of new bars; without one, toolbar screens get no bar.
    static void setFactory(std::function<UIChatToolbarBase*()> factory);
    static UIChatToolbarBase* make();

signals:
    void defaultHeightChanged(double height);

protected:
    void setKeyboardUp(bool on) { keyboardUp_ = on; }

private:
    double defaultHeight_ = kDefaultHeight;
    double bottomY_ = 0;
    bool keyboardUp_ = false;
    UIChatToolbarDelegate* delegate_ = nullptr;
};

// The composer screens and pickers. Each composer maker gets the starting text and a block
// to call with what the user composed (the result and the description text the composer
// shows); it answers the screen to push. The blocks may be called more than once.
struct ChatToolbarComposers {
    using Done = std::function<void(const QString& result, const QString& description)>;
    using Maker = std::function<platform::ViewController*(const QString& text, Done done)>;
    // The conversation the bar belongs to: the chat's target id and communicate type (empty and
    // 0 on screens that are no chat).
    struct Target {
        QString toId;
        int communicateType = 0;
    };

    // The voice composer for the bar's conversation (the recording is named after its target),
    // handing back the recording's file name and its bar's text.
    std::function<platform::ViewController*(const QString& text, const Target& target, Done done)> voice;
    // The picture picker: shows the source choice titled `sourceTitle`; calls `picked` with the
    // picked image (never when cancelled).
    std::function<void(const QString& sourceTitle, std::function<void(const QImage&)> picked)> pickPicture;
    // The picture composer for the image and the bar's conversation (the stored picture is named
    // after its target), handing back the stored picture's file name and its send text.
    std::function<platform::ViewController*(const QImage& image, const QString& text, const Target& target,
                                            Done done)>
        picture;
    // The video-link composer for announcements, handing back the video address.
    Maker video;
    // The document picker, calling `picked` with the picked file's record.
    std::function<void(std::function<void(const QVariant& fileData)> picked)> pickDocument;
    // The file composer for the record, handing back the saved copy's path.
    std::function<platform::ViewController*(const QVariant& fileData, const QString& text, Done done)> file;

    static ChatToolbarComposers& shared();
};

// The send hooks a toolbar screen overrides; all empty here.
class ChatToolbarSendHooks {
public:
    virtual ~ChatToolbarSendHooks() = default;
    virtual void sendTextWithContent(const QString& text) {}
    virtual void sendImageWithFileName(const QString& fileName, const QString& description) {}
    virtual void sendAudioWithFileName(const QString& fileName, const QString& description) {}
    virtual void sendVideoWithVideoName(const QString& videoName, const QString& description) {}
    virtual void sendFileWithFileName(const QString& filePath, const QString& description) {}
    virtual void sendCallPhone() {}
    // The conversation the screen's bar sends to; none on screens that are no chat.
    virtual ChatToolbarComposers::Target chatTarget() const { return {}; }
};

// The one handling of the bar's buttons: each opens its composer, moves the bar's text into it,
// and hands the result to the screen's send hook.
namespace ChatToolbarActions {

struct Options {
    // Voice and video composers (and the picture composer when pictureFollowsFlag) are popped
    // with animation only when set.
    bool animatedForSendViewBack = true;
    bool pictureFollowsFlag = false;
    // Called for the vote button (512); empty: the vote button does nothing.
    std::function<void(UIChatToolbarBase*)> vote;
};

inline constexpr const char* kPictureSourceTitle = "发送图片";
inline constexpr const char* kLinkAlertTitle = "插入链接";
inline constexpr const char* kInvalidLinkText = "请输入有效URL地址.";

void didClickedType(QObject* screen, ChatToolbarSendHooks* hooks, UIChatToolbarBase* bar, int type,
                    const Options& options);
// The file composer for a picked record (the second step of the file button).
void presentSendFileWithFileData(QObject* screen, ChatToolbarSendHooks* hooks, UIChatToolbarBase* bar,
                                 const QVariant& fileData);
// The bar's text with the link markup appended as the link alert made it (the typed name, and
// the address with only its scheme and host lower-cased).
QString textWithLink(const QString& text, const QString& linkMarkup);

}  // namespace ChatToolbarActions

// A table standing on a chat bar: the table ends where the bar begins, follows the bar's own
// height, and scrolls its content up while the keyboard or face panel is open and back when
// it closes.
class ChatTableBarLayout {
public:
    static constexpr int kScrollAnimationMs = 300;

    // How far the content was scrolled up for the open bar; 0 while it is closed.
    double messageViewOffset = 0;
    // The offset the scroll started from; 0 while closed; kFromTop when it started at the top.
    double messageViewInitOffset = 0;
    static constexpr double kFromTop = 0.1;

    // Table height = the bottom of the content area − the table's top − the bar's own height.
    static void fitTableAboveBar(UITableViewEx* table, UIChatToolbarBase* bar, double viewHeight);

    // What the bar's report does to the table's scroll position, on its own (no widgets):
    // the offsets before, the geometry after the table was fitted above the bar.
    struct Geometry {
        double offsetY = 0;        // the content offset when the bar reported
        double contentHeight = 0;  // the table's content height
        double tableTop = 0;
        double tableHeight = 0;  // after fitting: the bar's top − the table's top
        double barTop = 0;
        double barHeight = 0;     // the bar's reported total height
        double defaultHeight = 0; // the bar's own height at rest
        // The bottom of the last visible row in content co-ordinates; none without rows.
        std::optional<double> lastRowBottom;
    };
    struct Move {
        std::optional<double> offsetY;  // where to scroll (animated), none: stay
        double messageViewOffset = 0;
        double messageViewInitOffset = 0;
    };
    Move moveFor(const Geometry& g) const;
    // Answers the bar's report of its total height h.
    void didHeight(UITableViewEx* table, UIChatToolbarBase* bar, QWidget* bgBtn, double h);
};

// The chat bar under a table screen's table, with its background button: made on attach(),
// answering the bar as its delegate for the screen (layout above, buttons to the screen's
// send hooks).
class ChatTableToolbar : public QObject, public UIChatToolbarDelegate {
    Q_OBJECT
public:
    // `options` is asked at each tap, so that the screen's current flags apply.
    ChatTableToolbar(BaseTable_ViewController* screen, ChatToolbarSendHooks* hooks,
                     std::function<ChatToolbarActions::Options()> options);
    ~ChatTableToolbar() override;

    // The background button directly above the table, the bar at the bottom of the content
    // area, and the table fitted above the bar now and whenever the bar's own height changes.
    void attach();

    UIChatToolbarBase* messageToolbar() const { return bar_; }
    platform::Button* messageBgBtn() const;
    ChatTableBarLayout& layout() { return layout_; }
    double messageViewFrameY() const { return messageViewFrameY_; }

    // Puts the table's top h above the bottom of the content area, ending at the bar's top.
    void modifyTableViewHeight(float h);
    void presentSendFileWithFileData(const QVariant& fileData);

    void chatToolbarDidHeight(UIChatToolbarBase* bar, double height) override;
    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;

private:
    QPointer<BaseTable_ViewController> screen_;
    ChatToolbarSendHooks* hooks_;
    std::function<ChatToolbarActions::Options()> options_;
    QPointer<UIChatToolbarBase> bar_;
    QPointer<platform::Button> bgBtn_;
    ChatTableBarLayout layout_;
    double messageViewFrameY_ = 0;
};
