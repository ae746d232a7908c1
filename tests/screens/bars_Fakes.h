#pragma once
// A stand-in chat input bar and composer screens, installed through the toolbar seam, so that
// the toolbar screens' own behaviour can be driven: the keyboard and face panel open and
// close, buttons are tapped, composers hand back results.
#include <QtCore/QPointer>

#include "basescreens/BaseViewController.h"
#include "basescreens/ChatToolbarSeam.h"
#include "client/GetData/GetData.h"

class FakeChatToolbar : public UIChatToolbarBase {
    Q_OBJECT
public:
    FakeChatToolbar() {
        resize(375, int(defaultHeight()));
        connect(this, &UIChatToolbarBase::defaultHeightChanged, this, [this] { place(); });
    }
    QString text() const override { return text_; }
    void setText(const QString& t) override { text_ = t; }
    int closeCalls = 0;
    void close() override {
        ++closeCalls;
        openBy(0, false);
    }
    void setBottomY(double y) override {
        UIChatToolbarBase::setBottomY(y);
        place();
    }
    // The keyboard (or face panel) opens `extra` points high; the bar rides on it.
    void openBy(double extra, bool up = true) {
        extra_ = extra;
        setKeyboardUp(up);
        place();
        if (delegate()) delegate()->chatToolbarDidHeight(this, defaultHeight() + extra_);
    }
    void tap(int type) {
        if (delegate()) delegate()->chatToolbarDidClickedType(this, type);
    }

private:
    void place() {
        resize(width(), int(defaultHeight()));
        move(0, int(bottomY() - extra_ - defaultHeight()));
    }
    QString text_;
    double extra_ = 0;
};

class FakeComposer : public BaseViewController {
    Q_OBJECT
public:
    QString startText;
    ChatToolbarComposers::Done done;
    // Hands back a result as the real composers do: the description goes into the session first.
    void send(const QString& result, const QString& description) {
        GetData::data().setAudioOrPictureText(description);
        done(result, description);
    }
};
class FakeVoiceComposer : public FakeComposer {
    Q_OBJECT
};
class FakePictureComposer : public FakeComposer {
    Q_OBJECT
};
class FakeVideoComposer : public FakeComposer {
    Q_OBJECT
};
class FakeFileComposer : public FakeComposer {
    Q_OBJECT
};

// Installs the fake bar and composers; the last composer made and the picker's pending block
// are kept for the test to drive.
struct FakeToolbarKit {
    QPointer<FakeComposer> last;
    QVariant lastFileData;
    std::function<void(const QImage&)> pendingPicture;
    QString pictureSourceTitle;
    std::function<void(const QVariant&)> pendingDocument;

    template <typename T>
    ChatToolbarComposers::Maker maker() {
        return [this](const QString& text, ChatToolbarComposers::Done done) {
            auto* c = new T;
            c->startText = text;
            c->done = std::move(done);
            last = c;
            return c;
        };
    }

    void install() {
        UIChatToolbarBase::setFactory([] { return new FakeChatToolbar; });
        auto& c = ChatToolbarComposers::shared();
        c.voice = [this](const QString& text, const ChatToolbarComposers::Target&, ChatToolbarComposers::Done done) {
            return maker<FakeVoiceComposer>()(text, std::move(done));
        };
        c.video = maker<FakeVideoComposer>();
        c.pickPicture = [this](const QString& title, std::function<void(const QImage&)> picked) {
            pictureSourceTitle = title;
            pendingPicture = std::move(picked);
        };
        c.picture = [this](const QImage&, const QString& text, const ChatToolbarComposers::Target&,
                           ChatToolbarComposers::Done done) {
            return maker<FakePictureComposer>()(text, std::move(done));
        };
        c.pickDocument = [this](std::function<void(const QVariant&)> picked) { pendingDocument = std::move(picked); };
        c.file = [this](const QVariant& data, const QString& text, ChatToolbarComposers::Done done) {
            lastFileData = data;
            return maker<FakeFileComposer>()(text, std::move(done));
        };
    }
    static void uninstall() {
        UIChatToolbarBase::setFactory(nullptr);
        ChatToolbarComposers::shared() = ChatToolbarComposers();
    }
};

// Records every send hook as "<hook>:<first>|<second>".
template <typename Base>
class RecordingHooks : public Base {
public:
    QStringList sent;
    void sendTextWithContent(const QString& t) override { sent << "text:" + t; }
    void sendImageWithFileName(const QString& f, const QString& d) override { sent << "image:" + f + "|" + d; }
    void sendAudioWithFileName(const QString& f, const QString& d) override { sent << "audio:" + f + "|" + d; }
    void sendVideoWithVideoName(const QString& f, const QString& d) override { sent << "video:" + f + "|" + d; }
    void sendFileWithFileName(const QString& f, const QString& d) override { sent << "file:" + f + "|" + d; }
    void sendCallPhone() override { sent << "call"; }
};
