// The kind chooser and the picture, video and file composers: what each puts into the record,
// what each refuses, and where leaving a composer returns to.
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>

#include "ComposerTestSupport.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/AnnouncementCompose/Annment_NewFile_VC.h"
#include "features/AnnouncementCompose/Annment_NewPicture_VC.h"
#include "features/AnnouncementCompose/Annment_NewText_VC.h"
#include "features/AnnouncementCompose/Annment_NewVideo_VC.h"
#include "features/AnnouncementCompose/Annment_Sel_VC.h"
#include "features/AnnouncementCompose/VoteImageItemView.h"
#include "features/InputBar/UIAnnChatToolBar.h"
#include "client/PNFileCache/PNFileCache.h"
#include "features/Picture/PicturePicker.h"
#include "features/Picture/SendFile_VC.h"
#include "features/Picture/SendPictureViewController.h"
#include "ui/Images.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/AutoGrowingTextView.h"
#include "uikit/PNImageCache.h"
#include "uikit/UITextFieldEx.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"

using namespace composertest;
using testsupport::waitUntil;

namespace {

// Goes from the kind chooser into the picture, video and file composers and submits them through
// _handleSubmitAction(). Results are read from submitData(), the image and file caches, the
// recorded toasts and alerts, and the frames that reach the test server. Picker delays and slides
// run on the virtual clock, so a test has to advance it, and then spin or wait, before it looks at
// the stack or at a menu.
const QString kVideoRoute = QStringLiteral("api.noticeBoardHandler.send_org_notice_board_video_40");

class KindComposers : public ComposerTest {
protected:
    QTemporaryDir dir;
    void TearDown() override {
        // The size limit is kept in the standard user defaults, which outlive the fixture.
        // Removing it here also covers a test that stopped at a failed ASSERT, so a 20 MB limit
        // cannot leak into the next one.
        platform::UserDefaults::standard().removeObjectForKey(SendFile_VC::kMaxSizeKey);
        ComposerTest::TearDown();
    }
    // A file of that many bytes (sparse: nothing is written).
    QString fileOfSize(const QString& name, qint64 bytes) {
        QFile f(dir.filePath(name));
        // EXPECT and not ASSERT, because gtest's fatal checks can only be used in functions that
        // return void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(bytes));
        return f.fileName();
    }
    QList<platform::ViewController*> stack() const { return nav->viewControllers(); }
};

}  // namespace

TEST_F(KindComposers, ChooserLeavesTheStackAndCancelledPicksPushNothing) {
    // Both values fit (width - 240) / 4: 320 gives 20 and 375 gives 33.75, so the gap must not be
    // rounded to a whole number.
    EXPECT_EQ(Annment_Sel_VC::itemGap(320), 20);
    EXPECT_EQ(Annment_Sel_VC::itemGap(375), 33.75);
    Annment_Sel_VC::openForOrganization(kOrg);
    ASSERT_TRUE(waitUntil([&] { return stack().size() == 2; }));
    auto* chooser = qobject_cast<Annment_Sel_VC*>(nav->topViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->title(), "选择公告类型");
    QStringList labels;
    for (const auto& item : chooser->allItems()) labels << item->text;
    EXPECT_EQ(labels, QStringList({"文本", "语音", "图片", "文件", "投票", "视频", "短信", "报名", "评分"}));

    // A cancelled picture pick: the chooser stays, nothing pushed.
    chooser->itemWithText("图片")->roundButton()->sendActions(platform::ControlEventFlag::TouchUpInside);
    // The picker's start delay has to run out on the virtual clock before a result is handed in;
    // the 5 ms carry it past the edge.
    clock.advance(PicturePicker::kStartDelayMs + 5);
    // An empty path is how a cancelled pick is reported.
    PicturePicker::shared().imagePickerDidFinish(QString());
    testsupport::spin(10);
    EXPECT_EQ(stack().size(), 2);

    // A picked picture: its composer replaces the chooser, with the picture and the organisation.
    chooser->itemWithText("图片")->roundButton()->sendActions(platform::ControlEventFlag::TouchUpInside);
    clock.advance(PicturePicker::kStartDelayMs + 5);
    QImage png(400, 300, QImage::Format_RGB32);
    png.fill(Qt::darkGreen);
    ASSERT_TRUE(png.save(dir.filePath("p.png")));
    PicturePicker::shared().imagePickerDidFinish(dir.filePath("p.png"));
    clock.advance(1000);  // the push slides in
    // The stack holds two screens both before and after the pick, so its size alone proves
    // nothing; the type of the top screen shows that the chooser was replaced.
    ASSERT_TRUE(waitUntil([&] { return stack().size() == 2 && qobject_cast<Annment_NewPicture_VC*>(nav->topViewController()); }));
    auto* picture = qobject_cast<Annment_NewPicture_VC*>(nav->topViewController());
    EXPECT_EQ(picture->belongID(), kOrg);
    EXPECT_EQ(picture->image().size(), QSize(400, 300));
    // Back returns to the list, not to the chooser.
    picture->back();
    clock.advance(1000);
    // One screen left means the root alone. Had the chooser stayed below the composer, going back
    // would leave two.
    ASSERT_TRUE(waitUntil([&] { return stack().size() == 1; }));
}

TEST_F(KindComposers, PictureIsStoredWithAThumbnailBeforePublishing) {
    QImage image(1000, 800, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    auto* screen = new Annment_NewPicture_VC;
    screen->setImage(image);
    show(screen);
    EXPECT_EQ(screen->title(), "编辑图片公告");
    screen->annBar()->titleView()->setText("合影");
    screen->_handleSubmitAction();
    // Read right after the submit action with no alert pressed, so the name, the full picture and
    // the thumbnail must all be in place before the user confirms.
    const QString name = screen->submitData().annResourceName;
    EXPECT_TRUE(name.startsWith(kMe + "_to_" + kOrg + "_") && name.endsWith(".jpg")) << name.toStdString();
    const QImage kept = PNImageCache::shared().imageFromDisk(name);
    EXPECT_EQ(kept.size(), QSize(1000, 800));
    // The thumbnail keeps the 5:4 shape: 1000 x 800 scaled by 0.3 is 300 x 240.
    EXPECT_EQ(PNImageCache::shared().imageFromDisk(SendPictureViewController::thumbnailKey(name)).size(), QSize(300, 240));
    // Not a low-quality copy: the file is far larger than a JPEG at quality 0.2 would be.
    QImage noisy(200, 200, QImage::Format_RGB32);
    // Neighbouring pixels differ strongly, so the JPEG size depends clearly on the quality. A flat
    // fill would be small at any quality and the comparison below would say little.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) noisy.setPixel(x, y, qRgb((x * 37) % 256, (y * 91) % 256, (x * y) % 256));
    SendPictureViewController::storePictureWithThumbnail("q.jpg", noisy);
    EXPECT_GT(QFileInfo(PNImageCache::shared().diskPathForKey("q.jpg")).size(),
              platform::Images::jpegData(noisy, 0.2).size() * 2);
    // A text announcement needs content; a picture one does not (the confirmation came).
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(testsupport::lastAlertOf<AlertView_Alert>());
}

TEST_F(KindComposers, VideoAddressRules) {
    const std::pair<QString, QString> cases[] = {
        {" HTTP://Example.COM/Path/Clip.MP4?T=Ab ", "http://example.com/Path/Clip.MP4?T=Ab"},
        {"rtmp://Live.Host:1935/App/Stream", "rtmp://live.host:1935/App/Stream"},
        {"RTSP://user:Pw@CAM.local/Feed", "rtsp://user:Pw@cam.local/Feed"},
        {"https://v.example/a b", ""},
        {"file:///etc/passwd", ""},
        {"concat:a|b", ""},
        {"ftp://host/x.mp4", ""},
        {"http:///nohost", ""},
        {"   ", ""},
    };
    for (const auto& [typed, published] : cases)
        EXPECT_EQ(AnnouncementManager::normalizedVideoAddress(typed), published) << typed.toStdString();

    // The publish request gets no reply, so the screen stays in place while its frame is examined.
    server.onRoute(kVideoRoute, [](const testsupport::WsFrame&) { return std::nullopt; });
    // Every upload gets the same sid, which has to come back as source_id in the publish frame at
    // the end.
    server.onHttp(GetData::kResourceUploadRoute, QVariantMap{{"code", 200}, {"data", QVariantMap{{"sid", "main-1"}}}});
    auto* screen = show(new Annment_NewVideo_VC);
    screen->annBar()->titleView()->setText("发布会");
    // Refused addresses: the toast, nothing sent, the text kept.
    for (const QString bad : {"file:///etc/passwd", "concat:a|b", "  "}) {
        screen->videoTextView()->setText(bad);
        toasts.clear();
        screen->_handleSubmitAction();
        EXPECT_EQ(toasts.value(0), Annment_NewVideo_VC::kInvalidAddressText);
        EXPECT_EQ(screen->videoTextView()->text(), bad);
    }
    // The address is checked before the confirmation, so three refused tries have opened no alert.
    EXPECT_EQ(alertCount(), 0);

    // 添加主图 offers picture files (the main picture is a still picture), not video files.
    auto* add = screen->addPicView()->findChild<platform::Button*>();
    ASSERT_TRUE(add);
    testsupport::tap(add);
    clock.advance(PicturePicker::kStartDelayMs + 5);
    testsupport::spin(5);
    auto* menu = testsupport::lastAlertOf<AlertView_Choose>();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "添加主图");
    for (const char* item : {"从图片文件中选取", "从图片文件中选取并编辑"})
        EXPECT_TRUE(menu->itemButtonWithItem(QString::fromUtf8(item))) << item;
    EXPECT_FALSE(menu->itemButtonWithItem("从视频文件中选取"));
    // The cancel event goes to the menu's callback before closeAlerts() takes the menu away, so
    // the code that opened it learns that the pick is over.
    menu->callback()("alert__event_cancel", menu);
    closeAlerts();

    // A main picture: pick, delete, pick again leaves one item; the bar starts under the advice.
    QImage cover(64, 36, QImage::Format_RGB32);
    cover.fill(Qt::cyan);
    screen->setMainImage(cover);
    screen->handleDeleteMainImage();
    screen->setMainImage(cover);
    testsupport::spin(5);
    EXPECT_EQ(screen->addPicView()->findChildren<VoteImageItemView*>().size(), 1);
    EXPECT_EQ(screen->imgView()->width(), int(screen->viewWidth() - 65));
    // The bar's top is worked out from its bottom edge and default height, so this holds only
    // while the bar has not grown with its text.
    const double barTop = screen->annBar()->bottomY() - screen->annBar()->defaultHeight();
    // QRect::bottom() is the last row inside the rectangle: a label at y 100 with height 20 gives
    // 119, and the next free row is 120. Hence the + 1.
    EXPECT_EQ(int(barTop), screen->adviseLbl()->geometry().bottom() + 1);
    // The sid arrives with the upload reply, so the submit below has to wait for it to be able to
    // send "main-1".
    ASSERT_TRUE(waitUntil([&] { return screen->imgView()->status() == VoteImageItemView::kUploaded; }));

    screen->videoTextView()->setText(" HTTPS://Media.Example/Live/Room1 ");
    screen->_handleSubmitAction();
    press<AlertView_Alert>("确定");
    const auto frame = server.waitForFrame(kVideoRoute);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body.value("org_notice_board_content"), "https://media.example/Live/Room1");
    EXPECT_EQ(frame->body.value("source_id"), "main-1");
    EXPECT_EQ(frame->body.value("file_name"), screen->imgView()->imageName());
}

TEST_F(KindComposers, FileLimitFromTheRecordAndSafeCopy) {
    struct Case {
        qint64 bytes;
        float limitMb;  // 0: unset (10)
        bool refused;
    };
    // The limit is inclusive: 10485760 bytes pass and one more is refused. The 15 MB row passes
    // only if the stored 20 is used. The last row is 2147483648 bytes, one more than a signed
    // 32-bit integer can hold, so the size must stay 64-bit all the way; LL keeps the product
    // itself from overflowing.
    const Case cases[] = {
        {10 * 1024 * 1024, 0, false},
        {10 * 1024 * 1024 + 1, 0, true},
        {15 * 1024 * 1024, 20, false},
        {2LL * 1024 * 1024 * 1024, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Each row sets or removes the limit itself, otherwise the last row would run with the 20
        // of the row before it.
        if (c.limitMb > 0) platform::UserDefaults::standard().setFloat(c.limitMb, SendFile_VC::kMaxSizeKey);
        else platform::UserDefaults::standard().removeObjectForKey(SendFile_VC::kMaxSizeKey);
        const QString path = fileOfSize("big.bin", c.bytes);
        auto* screen = new Annment_NewFile_VC;
        screen->setFileData(PNFileData::fileDataWithFilePath(path));
        show(screen);
        EXPECT_EQ(screen->nameLbl()->text(), "big.bin");
        toasts.clear();
        screen->_handleSubmitAction();  // no title: the base refuses after the limit passed
        if (c.refused) {
            // Both refused rows run without a stored limit, so the text names the default of 10,
            // with the six decimals of plain %f formatting.
            EXPECT_EQ(testsupport::shownAlertMessages().value(0), "文件不能超过10.000000MB");
            EXPECT_TRUE(toasts.isEmpty());
        } else {
            EXPECT_TRUE(testsupport::shownAlertMessages().isEmpty());
            EXPECT_EQ(toasts.value(0), Annment_New_VC::kNoTitleText);
            // An ordinary file is published from where it lies, without a copy, and its path is in
            // the record even though the missing title then stops the submit.
            EXPECT_EQ(screen->submitData().annResourceName, path);
        }
        closeAlerts();
        nav->popToRootViewController(false);
        testsupport::spin(5);
        // The rows share one file name, so the file is removed only after its screen has been
        // popped.
        QFile::remove(path);
    }

    // A photo-library picture is copied into the file cache first, under its own name.
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    ASSERT_TRUE(image.save(dir.filePath("shot.png")));
    PNFileData asset = PNFileData::fileDataWithAsset(dir.filePath("shot.png"));
    auto* screen = new Annment_NewFile_VC;
    screen->setFileData(asset);
    show(screen);
    screen->annBar()->titleView()->setText("照片");
    screen->_handleSubmitAction();
    const QString copied = screen->submitData().annResourceName;
    EXPECT_TRUE(PNFileCache::isInsideCache(copied)) << copied.toStdString();
    // Only the end is compared, which leaves the cache free to put a folder or a prefix before the
    // name.
    EXPECT_TRUE(copied.endsWith("shot.png"));
}
