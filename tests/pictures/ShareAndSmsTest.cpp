// Sharing messages out (the message-to-model table, what each service is handed, the desktop's
// refusal, the sheet) and the SMS composer (results, alerts, bad arguments, no SMS ability).
#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include "foundation/ExtensionLog.h"
#include "PicturesTestSupport.h"
#include "features/Chat/Bubbles/FileShowView.h"
#include "basescreens/ChatScreenServices.h"
#include "features/Chat/MsgBubbleData.h"
#include "stores/Message.h"
#include "shell/PictureHooks.h"
#include "features/Picture/PicturePreviewView.h"
#include "client/PNFileCache/PNFileCache.h"
#include "basescreens/SMSPicker.h"
#include "features/Share/SocialShareHandler.h"
#include "uikit/PNImageCache.h"
#include "telephony/Dialer.h"
#include "ui/Images.h"
#include "RecordSeeds.h"

namespace {

using namespace picturestest;

// Builds a message whose caption sits in audioText, the field that becomes the model's desc. The
// fixed id m77 matters for files, whose cache path is made from message id and name.
MessagePtr shareMessage(quint64 contentType, const QString& text, const QString& caption = {}) {
    auto m = testsupport::MessageSeed{.messageId = "m77",
                                      .messageSeq = 1,
                                      .conversationId = "2",
                                      .contentType = contentType,
                                      .textContent = text,
                                      .audioText = caption,
                                      .msgTimestamp = 1000}.make();
    m->communicateType = Message::kCommunicateUser;
    return m;
}

// A plain picture; the tests recognise it by its size after encoding or scaling.
QImage shareTestPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    return image;
}

// Records what the services are handed; answers as told.
class RecordingSdk : public ISocialSdk {
public:
    bool sendWeixinRequest(const WeixinSendRequest& r) override {
        // The request is copied, as the reference need not outlive the call.
        weixin.push_back(r);
        return answer;
    }
    bool sendWeiboRequest(const WeiboSendRequest& r) override {
        weibo.push_back(r);
        return answer;
    }
    std::vector<WeixinSendRequest> weixin;
    std::vector<WeiboSendRequest> weibo;
    // The reply given to the caller: true stands for a service that accepted the request.
    bool answer = true;
};

// Puts a recording SDK behind the share activities, so a test can trigger an action and then read
// the request that it led to.
class ShareTest : public PicturesTest {
protected:
    void SetUp() override {
        PicturesTest::SetUp();
        sdk_ = std::make_shared<RecordingSdk>();
        ISocialSdk::install(sdk_);
    }
    void TearDown() override {
        // The SDK is installed globally, so it is taken out again before the next test. An open
        // sheet is closed while the window still exists.
        ISocialSdk::install(nullptr);
        if (QMenu* sheet = SocialShareHandler::currentSheet()) sheet->close();
        PicturesTest::TearDown();
    }
    // Shared with the installed SDK, so the test can still read the records through its own
    // pointer.
    std::shared_ptr<RecordingSdk> sdk_;
};

// Checks modelWithMessage() row by row: which field of a message ends up as text, link or image
// for each content type.
TEST_F(ShareTest, MessagesBecomeModelsByContentType) {
    auto voice = shareMessage(Message::kContentVoice, "");
    voice->sound_url = "http://127.0.0.1:1/a.amr";
    auto picture = shareMessage(Message::kContentPicture, "p.jpg", "看图");
    picture->thumbnail_image_url = "http://127.0.0.1:1/p_thumb.jpg";
    // The cache key is the thumbnail's URL, the same string that the model looks up. The PNG bytes
    // are what survives the clearing of memory below.
    PNImageCache::shared().storeImage(picture->thumbnail_image_url, shareTestPicture(400, 300),
                                      platform::Images::pngData(shareTestPicture(400, 300)));
    PNImageCache::shared().clearMemory();  // only the disk copy counts
    // A picture whose thumbnail was never stored: the model comes back at once with a null image
    // and is not held up by a download.
    auto uncached = shareMessage(Message::kContentPicture, "q.jpg");
    uncached->thumbnail_image_url = "http://127.0.0.1:1/never.jpg";

    // Some rows are less plain than others. Type 5 is shared as text; a video keeps its URL in the
    // message's text, so it moves to link and leaves textContent empty; an unknown type becomes
    // Text but drops its content, so "x" does not get out.
    const struct {
        const char* what;
        MessagePtr message;
        int type;
        QString textContent, link;
        bool hasImage;
    } cases[] = {
        {"text", shareMessage(Message::kContentText, "你好"), ShareDataModel::Text, "你好", "", false},
        {"sms", shareMessage(5, "短信"), ShareDataModel::Text, "短信", "", false},
        {"voice", voice, ShareDataModel::Voice, "", "http://127.0.0.1:1/a.amr", false},
        {"video", shareMessage(Message::kContentVideo, "http://127.0.0.1:1/v.mp4"), ShareDataModel::Video, "",
         "http://127.0.0.1:1/v.mp4", false},
        {"picture", picture, ShareDataModel::Picture, "", "", true},
        {"uncached picture", uncached, ShareDataModel::Picture, "", "", false},
        {"unknown kind", shareMessage(99, "x"), ShareDataModel::Text, "", "", false},
    };
    for (const auto& c : cases) {
        const ShareDataModel m = SocialShareHandler::modelWithMessage(*c.message);
        EXPECT_EQ(m.type, c.type) << c.what;
        EXPECT_EQ(m.textContent, c.textContent) << c.what;
        EXPECT_EQ(m.link, c.link) << c.what;
        EXPECT_EQ(!m.image.isNull(), c.hasImage) << c.what;
        // The icon is there for every row, even where no image was found.
        EXPECT_FALSE(m.icon.isNull()) << c.what;
        EXPECT_EQ(m.desc, c.message->audioText) << c.what;
    }
    // The cached picture is passed on in full size; scaling for a thumbnail happens later, when a
    // request is made.
    EXPECT_EQ(SocialShareHandler::modelWithMessage(*picture).image.size(), QSize(400, 300));
}

// Follows one file message through three states: no file of its own, its own file in the cache,
// and the same name on a message sent by the user. The decoys made first would be picked up by a
// lookup that went by name alone.
TEST_F(ShareTest, AFileIsSharedOnlyFromItsOwnMessagesCacheFile) {
    // Another message's file of the same name, and a file a hostile name would point at.
    ASSERT_TRUE(PNFileCache::createFileByName("other_report.pdf", "someone else's"));
    ASSERT_TRUE(PNFileCache::createFileByName("report.pdf", "a picked file of that name"));
    auto file = shareMessage(Message::kContentFile, "report.pdf", "季度");
    ShareDataModel m = SocialShareHandler::modelWithMessage(*file);
    EXPECT_EQ(m.type, ShareDataModel::File);
    EXPECT_TRUE(m.filePath.isEmpty()) << m.filePath.toStdString();
    EXPECT_TRUE(m.fileData.isEmpty());
    // The extension comes from the message's file name, so it is known even while no file is
    // found.
    EXPECT_EQ(m.fileExtension, "pdf");
    EXPECT_EQ(SocialShareHandler::activityItems(m).size(), 1);  // the model alone

    {
        // The path is built from id and name, which keeps apart two messages carrying files of the
        // same name. Leaving the scope closes the file before it is read back.
        QFile f(PNFileCache::getMessageFilePath("m77", "report.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 mine");
    }
    // The model is a snapshot, so it has to be made anew to see the file.
    m = SocialShareHandler::modelWithMessage(*file);
    EXPECT_EQ(m.filePath, PNFileCache::getMessageFilePath("m77", "report.pdf"));
    EXPECT_EQ(m.fileData, "%PDF-1.4 mine");
    const QVariantList items = SocialShareHandler::activityItems(m);
    // The model, the caption and the file's URL. The caption was set in the first half too, yet
    // there it was left out: it goes along only when there is a file.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1].toString(), "季度");
    EXPECT_EQ(items[2].toUrl(), QUrl::fromLocalFile(m.filePath));

    // A peer's name that tries to leave the cache finds nothing outside it.
    auto hostile = shareMessage(Message::kContentFile, "../../.bashrc");
    EXPECT_TRUE(SocialShareHandler::modelWithMessage(*hostile).filePath.isEmpty());
    // The user's own sent file is the picked file of its name.
    auto mine = shareMessage(Message::kContentFile, "report.pdf");
    // This flag changes the lookup from id and name to name alone. No file exists for m78, so
    // finding the content proves that the file named report.pdf was taken.
    mine->isMyMessage = true;
    mine->messageId = "m78";
    EXPECT_EQ(SocialShareHandler::modelWithMessage(*mine).fileData, "a picked file of that name");
}

// Checks the requests built from models without sending them. The same session and weibo objects
// are given one model after another, so a value left over from an earlier model would show up in a
// later check.
TEST_F(ShareTest, WhatEachServiceIsHanded) {
    ShareDataModel voice;
    voice.type = ShareDataModel::Voice;
    voice.link = "http://127.0.0.1:1/a.amr";
    voice.title = "语音";
    voice.desc = "听";
    voice.icon = shareTestPicture(60, 60);
    WeixinSessionActivity session;
    session.setModel(voice);
    WeixinSendRequest w = session.makeRequest();
    EXPECT_EQ(w.media, WeixinSendRequest::MusicObject);
    EXPECT_EQ(w.url, voice.link);
    EXPECT_EQ(w.scene, WeixinActivity::kSceneSession);
    EXPECT_FALSE(w.bText);
    // The model has an icon, yet a voice request to this service carries no thumbnail; the other
    // service gets the icon as encoded data, checked below.
    EXPECT_TRUE(w.thumb.isNull());
    SinaWeiboActivity weibo;
    weibo.setModel(voice);
    WeiboSendRequest b = weibo.makeRequest();
    EXPECT_EQ(b.media, WeiboSendRequest::MusicObject);
    EXPECT_EQ(b.objectId, voice.link);
    EXPECT_EQ(b.title, "语音");
    EXPECT_EQ(b.description, "听");
    EXPECT_EQ(platform::Images::fromData(b.thumbnailData).size(), QSize(60, 60));
    EXPECT_EQ(b.scheme, "PellionScheme");
    EXPECT_EQ(b.scope, "all");

    ShareDataModel picture;
    picture.type = ShareDataModel::Picture;
    picture.image = shareTestPicture(400, 300);
    WeixinTimelineActivity timeline;
    timeline.setModel(picture);
    w = timeline.makeRequest();
    EXPECT_EQ(w.scene, WeixinActivity::kSceneTimeline);
    // The thumbnail is scaled with its proportions kept: 400 by 300 divided by 4 gives 100 by 75.
    // The picture itself travels unscaled in imageData.
    EXPECT_EQ(w.thumb.size(), QSize(100, 75));
    EXPECT_EQ(platform::Images::fromData(w.imageData).size(), QSize(400, 300));

    // The two services differ in what they fall back on. An empty text becomes a notice for one
    // and stays empty for the other; a file is described by desc for one and answered with a
    // notice for the other. For the unknown type 7 both give the notice.
    const struct {
        int type;
        QString textContent;
        QString weixinText;
        bool weixinTextOnly;
        QString weiboText;
    } texts[] = {
        {ShareDataModel::Text, "你好", "你好", true, "你好"},
        {ShareDataModel::Text, "", "暂不支持该消息类型", true, ""},
        {ShareDataModel::File, "", "desc", false, "该版本暂不支持该消息类型"},
        {7, "", "该版本暂不支持该消息类型", true, "该版本暂不支持该消息类型"},
    };
    for (const auto& c : texts) {
        ShareDataModel m;
        m.type = c.type;
        m.textContent = c.textContent;
        m.desc = "desc";
        session.setModel(m);
        weibo.setModel(m);
        w = session.makeRequest();
        EXPECT_EQ(w.text, c.weixinText) << c.type;
        EXPECT_EQ(w.bText, c.weixinTextOnly) << c.type;
        EXPECT_EQ(weibo.makeRequest().text, c.weiboText) << c.type;
        // The weibo object held a voice model before, so NoMedia also shows that setModel() leaves
        // no media behind.
        EXPECT_EQ(weibo.makeRequest().media, WeiboSendRequest::NoMedia) << c.type;
    }

    ShareDataModel page;
    page.type = ShareDataModel::WebPage;
    page.link = "https://example.org/a";
    session.setModel(page);
    weibo.setModel(page);
    EXPECT_EQ(session.makeRequest().media, WeixinSendRequest::WebPageObject);
    EXPECT_EQ(session.makeRequest().url, page.link);
    EXPECT_EQ(weibo.makeRequest().media, WeiboSendRequest::WebPageObject);
    EXPECT_EQ(weibo.makeRequest().url, page.link);
}

TEST_F(ShareTest, TheDesktopHasNeitherServiceAndSaysSo) {
    // Takes out the recorder that SetUp installed, so the activities meet an SDK that has neither
    // service.
    ISocialSdk::install(nullptr);  // the desktop stand-in
    ShareDataModel m;
    m.textContent = "你好";
    WeixinSessionActivity session;
    session.setModel(m);
    EXPECT_FALSE(session.performActivity());
    SinaWeiboActivity weibo;
    weibo.setModel(m);
    EXPECT_FALSE(weibo.performActivity());
    // The messages are compared as an ordered list, so the alerts must appear in the order of the
    // two attempts, and there must be no third.
    EXPECT_EQ(shownAlertMessages(),
              QStringList({"未安装微信APP，无法进行分享", "未安装微博APP，无法进行分享"}));
}

// Opens the sheet, triggers its actions and looks at where each one ended up: in the recorder or
// on the clipboard.
TEST_F(ShareTest, TheSheetOffersTheServicesAndTheDesktopsOwnActions) {
    auto text = shareMessage(Message::kContentText, "分享这段话");
    SocialShareHandler::shareWithMessage(*text);
    QMenu* sheet = SocialShareHandler::currentSheet();
    ASSERT_NE(sheet, nullptr);
    QStringList titles;
    for (QAction* a : sheet->actions())
        if (!a->isSeparator()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"微信好友", "微信朋友圈", "新浪微博", "复制", "存储到文件"}));

    // Actions are found by object name, which does not depend on the shown title. trigger() runs
    // the action directly; the menu stays usable, as the copy action is taken from it next.
    sheet->findChild<QAction*>("WeixinTimelineActivity")->trigger();
    ASSERT_EQ(sdk_->weixin.size(), 1u);
    EXPECT_EQ(sdk_->weixin[0].scene, WeixinActivity::kSceneTimeline);
    EXPECT_EQ(sdk_->weixin[0].text, "分享这段话");
    sheet->findChild<QAction*>("copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "分享这段话");

    // A voice message has nothing the desktop's own actions can take.
    auto voice = shareMessage(Message::kContentVoice, "");
    voice->sound_url = "http://127.0.0.1:1/a.amr";
    SocialShareHandler::shareWithMessage(*voice);
    // Sharing again makes a new current sheet, so the pointer is fetched anew; the old one may no
    // longer be valid.
    sheet = SocialShareHandler::currentSheet();
    ASSERT_NE(sheet, nullptr);
    // The absent action gives null from findChild(), which tells that it was left out and not
    // merely disabled.
    EXPECT_EQ(sheet->findChild<QAction*>("copy"), nullptr);
    sheet->findChild<QAction*>("SinaWeiboActivity")->trigger();
    ASSERT_EQ(sdk_->weibo.size(), 1u);
    EXPECT_EQ(sdk_->weibo[0].url, "http://127.0.0.1:1/a.amr");
}

// Goes in through the hooks that the chat screens use instead of calling the picture and share
// classes, so it fails if PictureHooks::install() leaves one of them unconnected.
TEST_F(ShareTest, TheChatScreensReachTheFileBubbleThePreviewAndSharing) {
    PictureHooks::install();
    auto file = shareMessage(Message::kContentFile, "a.pdf");
    file->file_url = "http://127.0.0.1:1/a.pdf";
    const MsgBubbleDataPtr bubble = MsgBubbleData::initWithMessage(file);
    ASSERT_NE(bubble, nullptr);
    auto* view = qobject_cast<FileShowView*>(bubble->view());
    ASSERT_NE(view, nullptr);
    // Compares pointers: the bubble must hold the same message object, so that later changes to it
    // are seen by both.
    EXPECT_EQ(view->fileMessage(), file);

    ChatScreenServices::shared().shareMessage(shareMessage(Message::kContentText, "转发给朋友"));
    ASSERT_NE(SocialShareHandler::currentSheet(), nullptr);
    SocialShareHandler::currentSheet()->findChild<QAction*>("WeixinSessionActivity")->trigger();
    ASSERT_EQ(sdk_->weixin.size(), 1u);
    EXPECT_EQ(sdk_->weixin[0].text, "转发给朋友");

    // Even a null image opens a preview, which is counted in the shared manager's list.
    MsgBubbleContentViews::shared().previewPicture(QImage(), nullptr, QString(), {});
    ASSERT_EQ(PicturePreviewViewManager::shared().picturePVs().size(), 1);
    // The manager is shared between tests, so the preview is removed again to leave the list
    // empty.
    PicturePreviewViewManager::shared().popPicturePreviewView(PicturePreviewViewManager::shared().picturePVs()[0]);
    ChatScreenServices::reset();
}

// --- SMS ---

class SmsTest : public PicturesTest {
protected:
    // Replaces the desktop's URL opener with one that notes the URL and answers with handler_. No
    // real SMS program is started, and each test chooses whether one seems to exist.
    void SetUp() override {
        PicturesTest::SetUp();
        platform::Dialer::setOpener([this](const QUrl& url) {
            offered_ << url.toString();
            return handler_;
        });
    }
    void TearDown() override {
        SMSPicker::setCanSendTextSource({});
        platform::Dialer::setOpener({});
        // A panel opens when no program takes the URL, which is the default here, so most tests
        // leave one behind.
        if (auto* panel = platform::Dialer::currentPanel()) panel->close();
        // An empty recipient list opens nothing and calls nobody, so this is harmless even with
        // the test opener gone. It matters because the tests' callbacks capture local variables by
        // reference.
        SMSPicker::shared().sendWithRecipients({}, {});  // forget any callback
        AlertView_Manager::shared().removeAllAlertViews();
        PicturesTest::TearDown();
    }
    QStringList offered_;
    // False means that no program takes the SMS URL.
    bool handler_ = false;
};

// Runs each result twice, with a callback and without. A callback gets every result and keeps
// alerts away; without one, sent and failed raise an alert while cancelled and unknown pass
// silently.
TEST_F(SmsTest, ResultsReachTheCallbackOrAnAlert) {
    const struct {
        int result;
        qint64 code;
        const char* msg;
        bool alertWithoutCallback;
    } cases[] = {
        {SMSPicker::MessageComposeResultSent, 200, "消息已发出", true},
        {SMSPicker::MessageComposeResultFailed, -1, "消息发送失败", true},
        {SMSPicker::MessageComposeResultCancelled, -1, "取消消息发送", false},
        {7, -1, "未知", false},
    };
    for (const auto& c : cases) {
        std::vector<RtData> heard;
        SMSPicker::shared().sendWithRecipients({"13800000000"}, "hi", [&](const RtData& r) { heard.push_back(r); });
        // Opening already reports an outcome of its own, so the list is emptied to leave just the
        // result given next. The callback is still in place after that first report.
        heard.clear();  // the desktop's own outcome of the opening
        SMSPicker::shared().messageComposeViewControllerDidFinishWithResult(c.result);
        ASSERT_EQ(heard.size(), 1u) << c.result;
        EXPECT_EQ(heard[0].code(), c.code) << c.result;
        EXPECT_EQ(heard[0].msg(), c.msg) << c.result;
        EXPECT_EQ(heard[0].status(), c.code == 200) << c.result;
        EXPECT_TRUE(shownAlertMessages().isEmpty()) << c.result;

        SMSPicker::shared().sendWithRecipients({"13800000000"}, "hi");
        // The opening may have raised an alert itself; it is cleared so that the check below sees
        // the one from the result.
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::nextPass();
        SMSPicker::shared().messageComposeViewControllerDidFinishWithResult(c.result);
        EXPECT_EQ(shownAlertMessages(), c.alertWithoutCallback ? QStringList{c.msg} : QStringList{}) << c.result;
        if (c.alertWithoutCallback) {
            EXPECT_EQ(lastAlertOf<AlertView_Alert>()->title(), "温馨提示");
        }
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::nextPass();
    }
}

// With a real opening there is no word on whether a text was sent, so the three outcomes are
// cancelled, unknown and failed, but never sent. The records pile up in heard, one for each
// opening.
TEST_F(SmsTest, TheDesktopReportsOnlyHowTheTextLeft) {
    std::vector<RtData> heard;
    auto record = [&](const RtData& r) { heard.push_back(r); };
    // No SMS program: the panel shows the text and nothing was sent.
    SMSPicker::shared().sendWithRecipients({"138 0000 0000"}, "验证码", record);
    ASSERT_EQ(offered_.size(), 1);
    // The spaces in the number are removed for the URL: "138 0000 0000" becomes 13800000000.
    EXPECT_TRUE(offered_[0].startsWith("sms:13800000000?body=")) << offered_[0].toStdString();
    EXPECT_NE(platform::Dialer::currentPanel(), nullptr);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].msg(), "取消消息发送");
    // The desktop's SMS program took it: whether it was sent is not known here.
    handler_ = true;
    SMSPicker::shared().sendWithRecipients({"13800000000"}, "验证码", record);
    // Still the same vector, so the second opening added exactly one record.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].msg(), "未知");
    EXPECT_FALSE(heard[1].status());
    // Numbers with nothing to dial fail.
    SMSPicker::shared().sendWithRecipients({"abc"}, "验证码", record);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].msg(), "消息发送失败");
    EXPECT_TRUE(shownAlertMessages().isEmpty());
}

// Separates two kinds of refusal. Missing recipients or a missing text are dropped without a sign;
// a device that cannot send texts raises an alert. In neither case is the callback run.
TEST_F(SmsTest, BadArgumentsAndNoSmsAbility) {
    int calls = 0;
    auto count = [&](const RtData&) { ++calls; };
    SMSPicker::shared().sendWithRecipients({}, "hi", count);
    SMSPicker::shared().sendWithRecipients({"13800000000"}, QString(), count);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(offered_.isEmpty());
    EXPECT_TRUE(shownAlertMessages().isEmpty());

    // From here on the arguments are good, so the refusal can come only from this source.
    SMSPicker::setCanSendTextSource([] { return false; });
    SMSPicker::shared().sendWithRecipients({"13800000000"}, "hi", count);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(offered_.isEmpty());
    // The alert appears although a callback was given, unlike the results of a send, which go to
    // the callback instead.
    EXPECT_EQ(shownAlertMessages(), QStringList{"设备没有短信功能"});
    EXPECT_EQ(lastAlertOf<AlertView_Alert>()->title(), "温馨提示");
}

// The picker keeps a single callback: the later opening takes the place of the earlier one.
TEST_F(SmsTest, ASecondOpeningReplacesTheFirstCallback) {
    int first = 0, second = 0;
    SMSPicker::shared().sendWithRecipients({"13800000000"}, "a", [&](const RtData&) { ++first; });
    SMSPicker::shared().sendWithRecipients({"13800000000"}, "b", [&](const RtData&) { ++second; });
    // Each opening may already have reported its own outcome, so both counters start again from
    // zero before the result that matters.
    first = second = 0;
    SMSPicker::shared().messageComposeViewControllerDidFinishWithResult(SMSPicker::MessageComposeResultSent);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

}  // namespace
