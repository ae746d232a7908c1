/*
 * Connects the chat code to the picture, document and share features by assigning lambdas to
 * shared hook objects and static setters. A pick lambda starts a picker and passes the choice
 * back. A send lambda builds a screen, fills it in and returns it for the caller to show. The
 * picture screen's two senders lead back into the chats' own services, so install() has to run
 * before any of these hooks is used.
 */
#include "shell/PictureHooks.h"

#include "basescreens/ChatToolbarSeam.h"
#include "basescreens/ChatScreenServices.h"
#include "basescreens/GroupChatSeams.h"
#include "client/GetData/GetData.h"
#include "features/Picture/DocumentPicker.h"
#include "features/Picture/PicturePicker.h"
#include "features/Picture/SendFile_VC.h"
#include "features/Picture/SendPictureViewController.h"
#include "features/Share/SocialShareHandler.h"

void PictureHooks::install() {
    ChatToolbarComposers& composers = ChatToolbarComposers::shared();
    composers.pickPicture = [](const QString& sourceTitle, std::function<void(const QImage&)> picked) {
        PicturePicker& picker = PicturePicker::shared();
        picker.setSourceTypeTitle(sourceTitle);
        // `picked` is captured by value so that it outlives this lambda; it may be empty, hence
        // the test before the call.
        picker.setPickCallback([picked](const QImage& picture, PicturePicker*) {
            if (picked) picked(picture);
        });
    };
    composers.picture = [](const QImage& image, const QString& text, const ChatToolbarComposers::Target& target,
                           ChatToolbarComposers::Done done) {
        // No pointer to the screen is kept here; the caller receives it as the return value.
        auto* screen = new SendPictureViewController;
        screen->setSendPictureImage(image);
        screen->setToId(target.toId);
        screen->setCommunicateType(target.communicateType);
        screen->setSendText(text);
        screen->setIsSendAnnouncement(true);
        // The placeholder text is read from GetData when the callback runs, not when the screen is
        // built.
        screen->setCallback([done](const QString& name) {
            if (done) done(name, GetData::data().audioOrPictureText());
        });
        return static_cast<platform::ViewController*>(screen);
    };
    composers.pickDocument = [](std::function<void(const QVariant&)> picked) {
        DocumentPicker::pickDocumentWithCallback([picked](const PNFileData& record) {
            if (picked) picked(QVariant::fromValue(record));
        });
    };
    composers.file = [](const QVariant& fileData, const QString& text, ChatToolbarComposers::Done done) {
        auto* screen = new SendFile_VC;
        // Unpacks the record that pickDocument wrapped with fromValue; a variant of another,
        // non-convertible type would give a default-constructed PNFileData.
        screen->setFileData(fileData.value<PNFileData>());
        screen->setText(text);
        screen->setCallback([done](const QString& path) {
            if (done) done(path, GetData::data().audioOrPictureText());
        });
        return static_cast<platform::ViewController*>(screen);
    };

    // The chat screens' "分享" (the bubbles' file view and picture preview are theirs already).
    ChatScreenServices::shared().shareMessage = [](const MessagePtr& message) {
        if (message) SocialShareHandler::shareWithMessage(*message);
    };

    // The picture send screen sends through the chats' own senders (the chat screens' send
    // service and the activity chat store), looked up at each send.
    SendPictureViewController::setMessageSender([](const QString& toId, quint64 contentType, const QString& name,
                                                   int communicateType) {
        ChatScreenServices::shared().sendMessage(toId, contentType, name, communicateType);
    });
    SendPictureViewController::setActivitySender([](const QString& activityId, quint64 contentType,
                                                    const QString& text, const QString& color, const QString& name) {
        // An activity send fixes the communicate type here, while the sender above passes on the
        // one the screen gives it.
        GroupChatSeams::current().sendActivityMessage(activityId, contentType, text, color, name,
                                                      Message::kCommunicateActivity);
    });
}
