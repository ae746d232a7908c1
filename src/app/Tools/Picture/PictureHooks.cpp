/*
 * Fills the four composer slots of the chat input bar with functions that open the pickers and
 * build the send screens. The bar calls a slot when the user wants to attach something, and the
 * chosen picture, document or sent name comes back through the callback it passed in.
 */
#include "Tools/Picture/PictureHooks.h"

#include "AppCore/ChatToolbarSeam.h"
#include "Tools/GetData/GetData.h"
#include "Tools/Picture/DocumentPicker.h"
#include "Tools/Picture/PicturePicker.h"
#include "Tools/Picture/SendFile_VC.h"
#include "Tools/Picture/SendPictureViewController.h"

void PictureHooks::install() {
    ChatToolbarComposers& composers = ChatToolbarComposers::shared();
    composers.pickPicture = [](const QString& sourceTitle, std::function<void(const QImage&)> picked) {
        PicturePicker& picker = PicturePicker::shared();
        picker.setSourceTypeTitle(sourceTitle);
        // The picker is shared, so title and callback are set anew for each pick; the callback
        // keeps its own copy of picked.
        picker.setPickCallback([picked](const QImage& picture, PicturePicker*) {
            if (picked) picked(picture);
        });
    };
    composers.picture = [](const QImage& image, const QString& text, ChatToolbarComposers::Done done) {
        auto* screen = new SendPictureViewController;
        screen->setSendPictureImage(image);
        screen->setSendText(text);
        screen->setIsSendAnnouncement(true);
        screen->setCallback([done](const QString& name) {
            // audioOrPictureText is read when the screen reports back, not when it opens, so done
            // gets the text as it stands at that moment.
            if (done) done(name, GetData::data().audioOrPictureText());
        });
        return static_cast<platform::ViewController*>(screen);
    };
    composers.pickDocument = [](std::function<void(const QVariant&)> picked) {
        DocumentPicker::pickDocumentWithCallback([picked](const PNFileData& record) {
            // The record travels through the bar inside a QVariant, so the slot's signature does
            // not name PNFileData; the file slot below unpacks it again.
            if (picked) picked(QVariant::fromValue(record));
        });
    };
    composers.file = [](const QVariant& fileData, const QString& text, ChatToolbarComposers::Done done) {
        auto* screen = new SendFile_VC;
        // A variant that holds some other type yields a default-constructed PNFileData here.
        screen->setFileData(fileData.value<PNFileData>());
        screen->setText(text);
        screen->setCallback([done](const QString& path) {
            if (done) done(path, GetData::data().audioOrPictureText());
        });
        return static_cast<platform::ViewController*>(screen);
    };
}
