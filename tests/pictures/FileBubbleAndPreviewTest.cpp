// The file bubble (states, downloads from the test server into a per-message place, failures
// and cancel leaving nothing, how a downloaded file is opened) and the picture preview and
// zoom views (fitted frames, zoom, closing, saving).
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtTest/QSignalSpy>

#include "features/Chat/Bubbles/FileShowView.h"
#include "features/Chat/MsgBubbleData.h"
#include "uikit/PNAvatarView.h"
#include "PicturesTestSupport.h"
#include "TestServer.h"
#include "features/InputBar/PNEmotionView.h"
#include "client/PNFileCache/PNFileCache.h"
#include "features/Picture/MRZoomScrollView.h"
#include "features/Picture/PicturePreviewView.h"
#include "RenderChecks.h"
#include "uikit/PNImageCache.h"
#include "foundation/NotificationCenter.h"
#include "ui/Images.h"
#include "RecordSeeds.h"

namespace {

using namespace picturestest;
using testsupport::HttpReply;

// A flat colour lets a test recognise the picture in a screen grab from a single pixel: red near
// 30 and blue near 200.
QImage bubbleTestPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    return image;
}

// Runs file bubbles against a local HTTP server with one route that succeeds, one that fails and
// one that never answers by itself. Opening a file through the desktop is recorded in opened_
// instead of starting a program, and cacheFiles() shows what a download left on disk.
class FileBubbleTest : public PicturesTest {
protected:
    void SetUp() override {
        PicturesTest::SetUp();
        // The opener is set on the class, not on one view, so it covers each bubble a test
        // creates. Returning true reports that the file was opened.
        FileShowView::setDesktopOpener([this](const QUrl& url) {
            opened_ << url;
            return true;
        });
        server_.onHttp("files/report.pdf", [this](const testsupport::HttpRequestRecord&) {
            return HttpReply::raw(body_, "application/pdf");
        });
        // The error reply has a body on purpose: a download that ignored the status would store
        // this HTML as the file.
        server_.onHttp("files/missing", [](const testsupport::HttpRequestRecord&) {
            return HttpReply::raw("<html>404</html>", "text/html", 404);
        });
        // A held request keeps its download running for as long as a test needs it.
        server_.onHttp("files/held", [](const testsupport::HttpRequestRecord&) { return HttpReply::hold(); });
    }
    void TearDown() override {
        // The opener captures this fixture, so it is removed before the fixture goes away.
        FileShowView::setDesktopOpener({});
        PicturesTest::TearDown();
    }
    // The port is known only once the server runs, so addresses are put together at the time of
    // use.
    QString url(const char* route) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.httpPort()).arg(QString::fromLatin1(route));
    }
    // The file name travels in textContent and the caption in audioText. Whether the file counts
    // as downloaded is left for the test to set.
    MessagePtr fileMessage(const QString& id, const QString& name, const QString& fileUrl, const QString& caption = {}) {
        auto m = testsupport::MessageSeed{.messageId = id,
                                          .messageSeq = 1,
                                          .conversationId = "2",
                                          .contentType = Message::kContentFile,
                                          .textContent = name,
                                          .fileUrl = fileUrl,
                                          .audioText = caption,
                                          .msgTimestamp = 1000}.make();
        m->communicateType = Message::kCommunicateUser;
        return m;
    }
    // Taps the view and answers its confirmation.
    void tapAndAnswer(FileShowView& view, const char* answer) {
        view.handleButtonClick();
        AlertView_Alert* alert = lastAlertOf<AlertView_Alert>();
        // A failed ASSERT returns from this helper alone, not from the test that called it; the
        // test goes on and fails at its own next check.
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), "是否下载该文件");
        // Answers with the title of the button, "确定" or "取消", as a press on it would.
        alert->callback()(QString::fromUtf8(answer), alert);
        // The callback was called by hand, so the alert has to be removed by hand too. Left in
        // place, it would show up in the next shownAlertMessages().
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::nextPass();
    }
    QStringList cacheFiles() const {
        // Hidden and system entries are listed as well, so a partial file under a dot name could
        // not go unnoticed.
        return QDir(PNFileCache::getCacheDirectory()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    testsupport::TestServer server_;
    // 9 + 300000 = 300009 bytes. The last progress report must give this number both as received
    // and as total.
    QByteArray body_ = QByteArray("%PDF-1.4\n") + QByteArray(300000, 'p');
    QList<QUrl> opened_;
};

// Takes one bubble through its states: offered, declined, downloading, downloaded and opened.
TEST_F(FileBubbleTest, ADownloadGoesToItsOwnMessagesPlaceWithProgress) {
    auto message = fileMessage("m1", "report.pdf", url("files/report.pdf"));
    FileShowView view(message, window_.get());
    view.show();
    EXPECT_EQ(view.extLbl()->text(), "点击下载");
    EXPECT_EQ(view.width(), FileShowView::kWidth);

    // Declining must leave the bubble as it was, so that the next tap asks again.
    tapAndAnswer(view, "取消");
    EXPECT_FALSE(view.downloading());
    EXPECT_EQ(view.extLbl()->text(), "点击下载");

    int refreshed = 0;
    // The address of the counter serves as the observer's identity and is used again to remove it.
    // Comparing the object with the message keeps refreshes for other messages out of the count.
    platform::NotificationCenter::defaultCenter().addObserver(
        &refreshed, "postMyRefreshMessageToCell", [&](const platform::Notification& n) {
            if (n.object.value<MessagePtr>() == message) ++refreshed;
        });
    // Both spies are attached before the download starts, so no early signal is missed.
    QSignalSpy progressed(&view, &FileShowView::downloadProgressed);
    QSignalSpy ended(&view, &FileShowView::downloadEnded);
    tapAndAnswer(view, "确定");
    ASSERT_TRUE(view.downloading());
    ASSERT_NE(view.progressView(), nullptr);
    EXPECT_TRUE(view.progressView()->isVisible());
    EXPECT_FALSE(view.extLbl()->isVisible());
    view.handleButtonClick();  // a second tap while downloading does nothing
    EXPECT_TRUE(shownAlertMessages().isEmpty());

    ASSERT_TRUE(testsupport::waitUntil([&] { return !view.downloading(); }, 10000));
    // The observer refers to locals of this test, so it must not stay registered after they are
    // gone.
    platform::NotificationCenter::defaultCenter().removeObserver(&refreshed);
    EXPECT_TRUE(message->fileIsDownloaded);
    EXPECT_EQ(view.extLbl()->text(), "点击查看");
    EXPECT_EQ(refreshed, 1);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_TRUE(ended[0][0].toBool());
    ASSERT_FALSE(progressed.isEmpty());
    EXPECT_EQ(progressed.last()[0].toLongLong(), body_.size());
    EXPECT_EQ(progressed.last()[1].toLongLong(), body_.size());
    QFile file(view.downloadPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body_);
    // The stored name is the message id, an underscore and the file name. Comparing the whole list
    // also shows that no partial file remained beside it.
    EXPECT_EQ(cacheFiles(), QStringList{"m1_report.pdf"});

    // A second message with a file of the same name never opens or overwrites this one.
    auto other = fileMessage("m2", "report.pdf", url("files/report.pdf"));
    other->fileIsDownloaded = true;  // claimed, but its own file is not here
    FileShowView otherView(other, window_.get());
    EXPECT_EQ(otherView.extLbl()->text(), "点击下载");  // offered again, never someone else's file
    // The flag on the message alone is not enough: the tap leads to the download question, and
    // nothing is opened.
    otherView.handleButtonClick();
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_EQ(shownAlertMessages(), QStringList{"是否下载该文件"});
    AlertView_Manager::shared().removeAllAlertViews();
    testsupport::nextPass();
    EXPECT_NE(otherView.downloadPath(), view.downloadPath());

    // The downloaded file opens through the desktop after a confirmation.
    view.handleButtonClick();
    AlertView_Alert* alert = lastAlertOf<AlertView_Alert>();
    ASSERT_NE(alert, nullptr);
    alert->callback()("确定", alert);
    // Without a file type that the bubble shows itself, the confirmed file goes to the desktop
    // opener exactly once.
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_[0], QUrl::fromLocalFile(view.downloadPath()));
    // The file came from someone else, so it must not be stored as something its owner can
    // execute.
    EXPECT_FALSE(QFile(view.downloadPath()).permissions() & QFileDevice::ExeUser);
}

TEST_F(FileBubbleTest, FailuresAndCancelLeaveNothingAndOfferTheDownloadAgain) {
    auto missing = fileMessage("m3", "a.doc", url("files/missing"));
    FileShowView view(missing, window_.get());
    QSignalSpy ended(&view, &FileShowView::downloadEnded);
    tapAndAnswer(view, "确定");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !view.downloading(); }, 10000));
    ASSERT_EQ(ended.size(), 1);
    // A failure still ends the download with one signal, which carries false.
    EXPECT_FALSE(ended[0][0].toBool());
    EXPECT_FALSE(missing->fileIsDownloaded);
    EXPECT_EQ(view.extLbl()->text(), "点击下载");
    EXPECT_FALSE(view.extLbl()->isHidden());
    // The progress view is gone and the label is back in its place, so the bubble can be tapped
    // for another try.
    EXPECT_EQ(view.progressView(), nullptr);
    EXPECT_EQ(shownAlertMessages(), QStringList{"文件下载失败"});
    // The HTML body of the 404 must not remain under the document's name. On failure the message
    // prints what was found.
    EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(',').toStdString();
    AlertView_Manager::shared().removeAllAlertViews();
    testsupport::nextPass();

    // Leaving the view while the body is on its way cancels it: no part is left behind.
    auto held = fileMessage("m4", "big.zip", url("files/held"));
    // Created on the heap because the test has to destroy it in the middle of its download.
    auto* leaving = new FileShowView(held, window_.get());
    QSignalSpy leftEnded(leaving, &FileShowView::downloadEnded);
    tapAndAnswer(*leaving, "确定");
    ASSERT_TRUE(leaving->downloading());
    // Until the server has the request, deleting the view would cancel nothing and the checks
    // below would prove little.
    ASSERT_TRUE(server_.waitForHttp("files/held").has_value());
    delete leaving;
    // Runs the event loop for a moment, so that a late callback or file write would come to light
    // before the checks.
    testsupport::spin(50);
    // Deleting the view ends the download silently: no ended signal, no leftover file and no
    // failure alert for a view that is gone.
    EXPECT_TRUE(leftEnded.isEmpty());
    EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(',').toStdString();
    EXPECT_TRUE(shownAlertMessages().isEmpty());

    // A peer's name that tries to leave the cache is stored inside it, under a safe name.
    auto hostile = fileMessage("m5", "../../.bashrc", url("files/report.pdf"));
    FileShowView hostileView(hostile, window_.get());
    // The path is checked before the download starts, so a wrong one is reported before any bytes
    // are written to it.
    EXPECT_TRUE(PNFileCache::isInsideCache(hostileView.downloadPath()));
    EXPECT_FALSE(QFileInfo(hostileView.downloadPath()).fileName().startsWith('.'));
    tapAndAnswer(hostileView, "确定");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !hostileView.downloading(); }, 10000));
    EXPECT_TRUE(hostile->fileIsDownloaded);
    // The two earlier parts left nothing behind, so the single file is the one of this message.
    EXPECT_EQ(cacheFiles().size(), 1);
}

// Files that could be run as programs show just their folder, text and pictures open inside the
// app, and the spreadsheet is offered to another application after a question.
TEST_F(FileBubbleTest, DownloadedFilesOpenByKind) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* expect;  // "folder", "desktop", "text", "picture"
    };
    // A real PNG is needed because this case is decoded, and the size of the result is checked.
    QByteArray png = platform::Images::pngData(bubbleTestPicture(40, 30));
    const Case cases[] = {
        {"run.sh", "#!/bin/sh\necho hi\n", "folder"},
        {"app.desktop", "[Desktop Entry]\nExec=x\n", "folder"},
        {"tool.AppImage", QByteArray(100, '\x7f'), "folder"},
        {"notes.txt", "just some notes\n", "text"},
        {"photo.png", png, "picture"},
        {"sheet.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(50, '\0'), "desktop"},
    };
    int n = 0;
    for (const Case& c : cases) {
        opened_.clear();
        // Ids run from k1 to k6, which gives each case its own place in the cache and its own
        // bubble.
        const QString id = QStringLiteral("k%1").arg(++n);
        // The address is only a filler: with the flag set and the file in place, the tap opens the
        // file instead of fetching it.
        auto m = fileMessage(id, c.name, url("files/report.pdf"));
        m->fileIsDownloaded = true;
        {
            // Written straight to the path the bubble will look up for this id and name. The
            // enclosing block closes the file, so its bytes are on disk before the view is
            // created.
            QFile f(PNFileCache::getMessageFilePath(id, c.name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        FileShowView view(m, window_.get());
        EXPECT_EQ(view.extLbl()->text(), "点击查看") << c.name;
        view.handleButtonClick();
        const QString expect = c.expect;
        if (expect == "folder") {
            ASSERT_EQ(opened_.size(), 1) << c.name;
            // The folder is opened and not the file itself, so a script or launcher is never
            // handed to the desktop to run. No question is asked for this.
            EXPECT_EQ(opened_[0], QUrl::fromLocalFile(PNFileCache::getCacheDirectory())) << c.name;
            EXPECT_TRUE(shownAlertMessages().isEmpty()) << c.name;
        } else if (expect == "desktop") {
            EXPECT_TRUE(opened_.isEmpty()) << c.name;  // asks first
            EXPECT_EQ(shownAlertMessages(), QStringList{"是否用其他应用打开该文件"}) << c.name;
        } else if (expect == "text") {
            // The text viewer is a window of its own and not a child of the bubble, so it is
            // searched for by object name among the top-level widgets.
            QWidget* viewer = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "fileTextViewer" && w->isVisible()) viewer = w;
            ASSERT_NE(viewer, nullptr) << c.name;
            viewer->close();
            EXPECT_TRUE(opened_.isEmpty()) << c.name;
        } else {
            const auto previews = PicturePreviewViewManager::shared().picturePVs();
            ASSERT_EQ(previews.size(), 1) << c.name;
            EXPECT_EQ(previews[0]->thumbnailImage().size(), QSize(40, 30));
            // The preview is listed in a shared manager. It is taken out here so that later cases
            // and tests start with none.
            PicturePreviewViewManager::shared().popPicturePreviewView(previews[0]);
            EXPECT_TRUE(opened_.isEmpty()) << c.name;
        }
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::nextPass();
    }
}

TEST_F(FileBubbleTest, NamesCaptionsAndProgressText) {
    FileShowProgressView bar;
    // The percentage is cut off, not rounded: 0.257 is 25.7 and shows "25%", 0.999 shows "99%".
    // "100%" therefore appears only when the download is complete.
    for (const auto& [value, text] : std::vector<std::pair<float, QString>>{
             {0.f, "0%"}, {0.257f, "25%"}, {0.999f, "99%"}, {1.f, "100%"}}) {
        bar.setProgress(value);
        EXPECT_EQ(bar.progressLbl()->text(), text) << value;
    }

    // 4 × 30 characters plus the ending make 130, too many for the label. The name is shortened in
    // the middle, so its beginning and the file extension both stay readable.
    const QString longName = QString("季度报告").repeated(30) + "_final.pdf";
    auto m = fileMessage("m6", longName, url("files/report.pdf"), "请查收[微笑]");
    FileShowView view(m, window_.get());
    const QString shown = view.fileNameLbl()->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("…")));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("季度报告")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("final.pdf")));
    ASSERT_NE(view.textLabel(), nullptr);
    // QRect::bottom() is the last row inside the rectangle, so one is added to turn it into a
    // height. The bubble ends exactly where the caption ends.
    EXPECT_EQ(view.height(), view.textLabel()->geometry().bottom() + 1);
    EXPECT_GT(view.textLabel()->y(), view.extLbl()->geometry().bottom());
    // A name that fits comes back unchanged, without an ellipsis.
    EXPECT_EQ(FileShowView::twoLineText("short.pdf", view.fileNameLbl()->font(), 100), "short.pdf");

    auto plain = fileMessage("m7", "a.pdf", url("files/report.pdf"));
    FileShowView noCaption(plain, window_.get());
    EXPECT_EQ(noCaption.textLabel(), nullptr);
    // With no caption the lower of the icon and the status label decides the height.
    EXPECT_EQ(noCaption.height(),
              std::max(noCaption.fileIcon()->geometry().bottom(), noCaption.extLbl()->geometry().bottom()) + 1);
    auto noUrl = fileMessage("m8", "a.pdf", "");
    FileShowView inert(noUrl, window_.get());
    // Without an address there is nothing to download, so the tap must not even ask.
    inert.handleButtonClick();
    EXPECT_TRUE(shownAlertMessages().isEmpty());
}

// --- Preview and zoom ---

class PreviewTest : public PicturesTest {
protected:
    void SetUp() override {
        PicturesTest::SetUp();
        // The expected frames in the tests below are worked out for this window size.
        window_->resize(320, 568);
        // Animations and delays move only when a test advances this clock, so a test can stop at
        // an exact moment. Tests that depend on real waiting drop it first.
        clock_ = std::make_unique<platform::VirtualClock>();
        album_ = std::make_unique<QTemporaryDir>();
        // Saved pictures go to a temporary folder, where a test can count them, and not to the
        // user's own album.
        PNFileCache::setPhotoLibraryDirectoryForTesting(album_->path());
    }
    void TearDown() override {
        // Open previews are held by a shared manager, so whatever a test left open is closed here
        // and not carried into the next one.
        for (PicturePreviewView* v : PicturePreviewViewManager::shared().picturePVs())
            PicturePreviewViewManager::shared().popPicturePreviewView(v);
        // The override is lifted while the temporary folder still exists, so the cache never
        // points at a removed one.
        PNFileCache::setPhotoLibraryDirectoryForTesting({});
        clock_.reset();
        PicturesTest::TearDown();
    }
    // Past the build and the opening animations.
    void open() { clock_->advance(PicturePreviewView::kBuildDelayMs + PicturePreviewView::kFadeInMs + PicturePreviewView::kOpenMs + 100); }

    std::unique_ptr<platform::VirtualClock> clock_;
    std::unique_ptr<QTemporaryDir> album_;
};

TEST_F(PreviewTest, FittedFrames) {
    // Pictures are shrunk to fit but not enlarged, then centred. 4000×3000 scales by 320/4000 to
    // 320×240, with y = (568 − 240)/2 = 164. 100×50 keeps its size at x = (320 − 100)/2 = 110 and
    // y = 259. For 300×900 the height decides: 568/900 gives a width of 189.333 and x = 65.333.
    const struct {
        QSizeF image, area;
        QRectF frame;
    } cases[] = {
        {{4000, 3000}, {320, 568}, {0, 164, 320, 240}},
        {{100, 50}, {320, 568}, {110, 259, 100, 50}},
        {{300, 900}, {320, 568}, {65.333, 0, 189.333, 568}},
    };
    for (const auto& c : cases) {
        const QRectF f = PictureZoomState::fittedFrame(c.image, c.area);
        EXPECT_NEAR(f.x(), c.frame.x(), 0.01);
        EXPECT_NEAR(f.y(), c.frame.y(), 0.01);
        EXPECT_NEAR(f.width(), c.frame.width(), 0.01);
        EXPECT_NEAR(f.height(), c.frame.height(), 0.01);
    }
}

TEST_F(PreviewTest, ACachedPictureOpensFittedZoomsAndClosesIntoItsThumbnail) {
    const QString address = "http://127.0.0.1:1/full.jpg";
    const QImage full = bubbleTestPicture(4000, 3000);
    // Stored under the same address the preview will ask for, so the full picture comes from the
    // cache and no server is needed.
    PNImageCache::shared().storeImage(address, full, platform::Images::jpegData(full, 0.5));
    QLabel thumb(window_.get());
    // The thumbnail's place in the window is where the picture grows from and where it returns on
    // closing.
    thumb.setGeometry(20, 100, 40, 30);
    thumb.show();
    int closed = 0;
    PicturePreviewView* view = PicturePreviewView::showPicture(bubbleTestPicture(40, 30), &thumb, address, [&] { ++closed; });
    EXPECT_EQ(view->parentWidget(), window_.get());
    EXPECT_EQ(view->size(), QSize(320, 568));
    open();
    EXPECT_TRUE(view->downloaded());
    EXPECT_FALSE(view->indicatorShown());
    EXPECT_TRUE(view->animationFinished());
    EXPECT_EQ(view->imageFrame(), QRectF(0, 164, 320, 240));
    // As drawn over the window: a dark backdrop everywhere around the picture, from the top
    // strip to the bottom, and the picture itself in its frame.
    {
        const QImage drawn = window_->grab().toImage();
        // The picture covers y 164 to 404; the two strips, 0 to 150 and 420 to 480, lie wholly
        // outside it.
        for (const QRect& around : {QRect(0, 0, 320, 150), QRect(0, 420, 320, 60)})
            EXPECT_LT(rendercheck::meanBrightness(drawn, around), 20) << around.y();
        const QColor middle = drawn.pixelColor(160, 284);
        // The tolerance leaves room for small colour changes from scaling and JPEG storage.
        EXPECT_LT(std::abs(middle.blue() - 200) + std::abs(middle.red() - 30), 40) << "the picture in its frame";
    }
    EXPECT_TRUE(view->saveBtn()->isVisible());
    // Placed from the bottom right corner: x = 320 − 15 − 43 = 262 and y = 568 − 50 − 39 = 479.
    EXPECT_EQ(view->saveBtn()->geometry(), QRect(320 - 15 - 43, 568 - 50 - 39, 43, 39));

    view->handleDoubleTap(QPointF(160, 284));
    EXPECT_EQ(view->zoomScale(), 3);
    // Three times the fitted width of 320.
    EXPECT_NEAR(view->imageFrame().width(), 960, 0.01);
    // The tapped point of the picture stays under the pointer.
    EXPECT_NEAR(view->imageFrame().center().x(), 160, 0.01);
    // The same gesture on a zoomed picture takes it back to its fitted size.
    view->handleDoubleTap(QPointF(160, 284));
    EXPECT_EQ(view->zoomScale(), 1);

    // The overlay follows the window; the open picture is fitted again.
    window_->resize(640, 568);
    EXPECT_EQ(view->size(), QSize(640, 568));
    // In the wider window the width still decides: 640/4000 gives 640×480, and y = (568 − 480)/2 =
    // 44.
    EXPECT_EQ(view->imageFrame(), QRectF(0, 44, 640, 480));
    window_->resize(320, 568);

    view->save();
    const QStringList saved = QDir(PicturePreviewView::albumDirectory()).entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    // The saved file has the full size of the picture, not that of its frame on screen or of the
    // thumbnail.
    EXPECT_EQ(QImage(QDir(PicturePreviewView::albumDirectory()).filePath(saved[0])).size(), QSize(4000, 3000));
    EXPECT_EQ(shownAlertMessages(), QStringList{"保存图片成功"});

    view->handleSingleTap();
    // The button disappears with the tap itself, while the picture is still on its way back.
    EXPECT_FALSE(view->saveBtn()->isVisible());
    // The zoom back and the closing animation both have to run out before the callback is called
    // and the preview leaves the manager.
    clock_->advance(PicturePreviewView::kZoomBackMs + PicturePreviewView::kCloseMs + 100);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(PicturePreviewViewManager::shared().picturePVs().isEmpty());
}

TEST_F(PreviewTest, WithoutAnAddressTheThumbnailStaysAsItIs) {
    QLabel thumb(window_.get());
    thumb.setGeometry(5, 40, 100, 50);
    thumb.show();
    // With an empty address there is nothing to fetch, so the thumbnail itself is the picture to
    // show.
    PicturePreviewView* view = PicturePreviewView::showPicture(bubbleTestPicture(100, 50), &thumb, QString(), {});
    // Just past the build delay the view exists, but the growing has not begun, so the frame is
    // still the thumbnail's own.
    clock_->advance(PicturePreviewView::kBuildDelayMs + 1);
    EXPECT_EQ(view->imageFrame(), QRectF(5, 40, 100, 50));  // grows from the thumbnail's place
    open();
    EXPECT_EQ(view->imageFrame(), QRectF(110, 259, 100, 50));  // its own size, centred
    EXPECT_TRUE(view->saveBtn()->isVisible());
    view->handleDoubleTap(QPointF(160, 284));
    // Only a loaded full picture can be zoomed; here the double tap changes nothing.
    EXPECT_EQ(view->zoomScale(), 1);
    EXPECT_FALSE(view->indicatorShown());

    // Without a thumbnail view it opens from and stays in the whole area.
    PicturePreviewView* loose = PicturePreviewView::showPicture(bubbleTestPicture(100, 50), nullptr, QString(), {});
    open();
    // The picture is 100×50, yet its frame is the whole window: it is not centred at its own size
    // as in the case with a thumbnail view.
    EXPECT_EQ(loose->thumbnailImageFrame(), QRectF(0, 0, 320, 568));
    EXPECT_EQ(loose->imageFrame(), QRectF(0, 0, 320, 568));
}

TEST_F(PreviewTest, AFailedFetchKeepsTheThumbnailAndStopsWaiting) {
    clock_.reset();  // the fetch runs in real time
    testsupport::TestServer server;
    server.onHttp("pics/gone.jpg", [](const testsupport::HttpRequestRecord&) {
        return HttpReply::raw("<html>404</html>", "text/html", 404);
    });
    const QString address = QStringLiteral("http://127.0.0.1:%1/pics/gone.jpg").arg(server.httpPort());
    PicturePreviewView* view = PicturePreviewView::showPicture(bubbleTestPicture(80, 60), nullptr, address, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->animationFinished(); }));
    // The failure shows itself by the waiting indicator going away, not by an alert, so that is
    // what the test waits for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !view->indicatorShown(); }, 10000));
    EXPECT_FALSE(view->downloaded());
    // 80×60 is the thumbnail's size, so the body of the 404 did not replace it.
    EXPECT_EQ(view->shownImage().size(), QSize(80, 60));
    view->handleDoubleTap(QPointF(10, 10));
    EXPECT_EQ(view->zoomScale(), 1);
    view->save();  // nothing full to save
    EXPECT_EQ(shownAlertMessages(), QStringList{"保存图片失败"});
    EXPECT_TRUE(QDir(PicturePreviewView::albumDirectory()).entryList(QDir::Files).isEmpty());
}

TEST_F(PreviewTest, APictureArrivingWhileThePreviewOpensEndsOnABlackBackdropWithItsSaveButton) {
    testsupport::TestServer server;
    // The reply is held back so that the test decides at which point of the opening the picture
    // arrives.
    server.onHttp("pics/full.jpg", [](const testsupport::HttpRequestRecord&) { return HttpReply::hold(); });
    const QImage full = bubbleTestPicture(400, 300);
    const QByteArray jpeg = platform::Images::jpegData(full, 0.9);
    // Moments after the build at which the full picture arrives: in the fade-in, while the
    // picture grows, and after the opening ended.
    const int moments[] = {PicturePreviewView::kFadeInMs / 3, PicturePreviewView::kFadeInMs + PicturePreviewView::kOpenMs / 2,
                           PicturePreviewView::kFadeInMs + PicturePreviewView::kOpenMs + 50};
    for (const int moment : moments) {
        SCOPED_TRACE(moment);
        // The query makes a new address for each round, so the picture cached in one round cannot
        // be served in the next. The server still matches the route by its path.
        const QString address = QStringLiteral("http://127.0.0.1:%1/pics/full.jpg?m=%2").arg(server.httpPort()).arg(moment);
        PicturePreviewView* view = PicturePreviewView::showPicture(bubbleTestPicture(40, 30), nullptr, address, {});
        clock_->advance(PicturePreviewView::kBuildDelayMs + 1);
        // The reply can be released only after the request has reached the server, so the clock
        // stands still until then.
        ASSERT_TRUE(server.waitForHttp("pics/full.jpg"));
        clock_->advance(moment);
        ASSERT_TRUE(server.answerHeld("pics/full.jpg", HttpReply::raw(jpeg, "image/jpeg")));
        // The network runs in real time while the virtual clock is stopped, so the picture arrives
        // at exactly the chosen moment of the animation.
        ASSERT_TRUE(testsupport::waitUntil([&] { return view->downloaded(); }));
        // Runs out what is left of the opening, then the step that swaps in the loaded picture,
        // before the final state is checked.
        open();
        clock_->advance(PicturePreviewView::kLoadedMs + 50);
        EXPECT_TRUE(view->animationFinished());
        EXPECT_FALSE(view->indicatorShown());
        EXPECT_TRUE(view->saveBtn()->isVisible());
        // 400×300 scales by 0.8 to 320×240, the same frame as for a picture that was cached from
        // the start.
        EXPECT_EQ(view->imageFrame(), QRectF(0, 164, 320, 240));
        const QImage drawn = window_->grab().toImage();
        for (const QRect& around : {QRect(0, 0, 320, 150), QRect(0, 420, 320, 60)})
            EXPECT_LT(rendercheck::meanBrightness(drawn, around), 20) << around.y();
        PicturePreviewViewManager::shared().popPicturePreviewView(view);
    }
}

TEST_F(PreviewTest, AnOversizedPictureIsCutOffAndNotKept) {
    clock_.reset();  // the fetch runs in real time
    testsupport::TestServer server;
    // One byte over the limit, the smallest body that has to be refused.
    const QByteArray huge(PNImageDownloader::kMaxImageBytes + 1, 'x');
    server.onHttp("pics/huge.jpg", [&](const testsupport::HttpRequestRecord&) { return HttpReply::raw(huge, "image/jpeg"); });
    const QString address = QStringLiteral("http://127.0.0.1:%1/pics/huge.jpg").arg(server.httpPort());
    QWidget view;
    // Stays empty until the callback runs, so "not called yet" can be told from "called with an
    // empty error".
    std::optional<QString> error;
    PNImageDownloader::shared().downloadImageForView(&view, QUrl(address), [&](const QImage& image, const QString& e) {
        EXPECT_TRUE(image.isNull());
        error = e;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return error.has_value(); }, 20000));
    EXPECT_EQ(*error, "image too large");
    // Neither a cached file nor a running download may remain, or a later request for this address
    // could find part of the picture.
    EXPECT_FALSE(QFileInfo::exists(PNImageCache::shared().diskPathForKey(address)));
    EXPECT_EQ(PNImageDownloader::shared().runningCount(), 0);
}

TEST_F(PreviewTest, ZoomViewPlacesItsPlaceholder) {
    MRZoomScrollView zoom(QRectF(0, 0, 320, 400), QString(), bubbleTestPicture(300, 200), window_.get());
    const QRectF f = zoom.imageFrame();
    // The width is that of the area less 16: 320 − 16 = 304, and the height follows as 304 ×
    // 200/300 = 202.67. Unlike the preview, this view enlarges a smaller picture.
    EXPECT_NEAR(f.width(), 304, 0.01);
    EXPECT_NEAR(f.height(), 202.67, 0.01);
    EXPECT_NEAR(f.center().x(), 160, 0.01);
    EXPECT_NEAR(f.center().y(), 203, 0.01);
    const QRectF tall = MRZoomScrollView::placeholderFrame(QSizeF(200, 300), QSizeF(320, 400));
    // At a width of 304 this picture would be 456 high, more than the area, so the height decides
    // instead: 400 − 14 = 386, and the width is 386 × 200/300 = 257.33.
    EXPECT_NEAR(tall.height(), 386, 0.01);
    EXPECT_NEAR(tall.width(), 257.33, 0.01);

    zoom.handleDoubleTap(f.center());
    EXPECT_NEAR(zoom.zoomScale(), 2.2, 1e-6);
    struct Touch : MRZoomScrollViewDelegate {
        int touches = 0;
        void touchTheImageViewInScrollView(MRZoomScrollView*) override { ++touches; }
    } touch;
    zoom.setTouchDelegate(&touch);
    // One tap does two things: it takes the zoom back from 2.2 to 1 and tells the delegate once.
    zoom.handleSingleTap();
    EXPECT_EQ(zoom.zoomScale(), 1);
    EXPECT_EQ(touch.touches, 1);
}

// A peer's picture address is a web address or nothing: a file URL or a path, inside the app's
// cache or not, is never read. Only a file of our own cache, handed over as one, opens.
TEST_F(PreviewTest, APeersAddressIsNeverReadAsALocalFile) {
    QTemporaryDir elsewhere;
    const QImage secret = bubbleTestPicture(400, 300);
    const QString outside = elsewhere.filePath("secret.png");
    ASSERT_TRUE(secret.save(outside));
    // The cache folder may not exist yet, and saving into a missing folder would fail.
    QDir().mkpath(PNFileCache::getCacheDirectory());
    const QString inside = PNFileCache::getCacheDirectory() + "/peer.png";
    ASSERT_TRUE(secret.save(inside));
    // Both files are tried as a file URL and as a bare path, so neither spelling gets through and
    // lying inside the cache makes no difference.
    for (const QString& address : {QUrl::fromLocalFile(outside).toString(), outside,
                                   QUrl::fromLocalFile(inside).toString(), inside}) {
        SCOPED_TRACE(address.toStdString());
        PicturePreviewView* view = PicturePreviewView::showPicture(bubbleTestPicture(80, 60), nullptr, address, {});
        open();
        EXPECT_FALSE(view->downloaded());
        EXPECT_FALSE(view->indicatorShown());
        // The files on disk are 400×300 and the thumbnail is 80×60, so the size tells which of
        // them is on screen.
        EXPECT_EQ(view->shownImage().size(), QSize(80, 60));
        PicturePreviewViewManager::shared().popPicturePreviewView(view);
    }
    PicturePreviewView* own = PicturePreviewView::showLocalPicture(bubbleTestPicture(80, 60), nullptr, inside);
    // Even through the local call a path outside the cache is not opened; the preview stays with
    // its thumbnail.
    PicturePreviewView* notOwn = PicturePreviewView::showLocalPicture(bubbleTestPicture(80, 60), nullptr, outside);
    open();
    EXPECT_TRUE(own->downloaded());
    EXPECT_EQ(own->shownImage().size(), QSize(400, 300));
    EXPECT_FALSE(notOwn->downloaded());
    EXPECT_EQ(notOwn->shownImage().size(), QSize(80, 60));
    // The cache folder is shared with other tests, so the file is not left in it.
    QFile::remove(inside);
}

// Thumbnails and pictures of received messages come only from outside hosts or the configured
// server: a name that resolves to this machine is refused before anything is asked of it.
TEST_F(PreviewTest, ReceivedPicturesComeOnlyFromOutsideOrTheConfiguredServer) {
    clock_.reset();  // the fetches run in real time
    testsupport::TestServer server;
    const QImage picture = bubbleTestPicture(320, 240);
    const QByteArray jpeg = platform::Images::jpegData(picture, 0.9);
    server.onHttp("pics/t.jpg", [&](const testsupport::HttpRequestRecord&) { return HttpReply::raw(jpeg, "image/jpeg"); });
    // The configured host is compared as written. "localhost" reaches the same server but is a
    // different name, so it does not count as the configured one.
    GetData::data().setStrHttpHost("127.0.0.1");
    const QString port = QString::number(server.httpPort());
    // Builds a received picture message that uses one address for both picture and thumbnail, then
    // starts its loading. The address is part of the message id, so the two bubbles are different
    // messages.
    auto bubble = [](const QString& thumbnail) {
        MessagePtr m = testsupport::MessageSeed{.messageId = "p-" + thumbnail,
                                                .messageSeq = 1,
                                                .conversationId = "2",
                                                .contentType = Message::kContentPicture,
                                                .imageUrl = thumbnail,
                                                .thumbnailImageUrl = thumbnail,
                                                .msgTimestamp = 1000}.make();
        m->communicateType = Message::kCommunicateUser;
        MsgBubbleDataPtr b = MsgBubbleData::initWithMessage(m);
        b->doLoadNetImage();
        return b;
    };

    const QString byName = "http://localhost:" + port + "/pics/t.jpg";
    MsgBubbleDataPtr refused = bubble(byName);
    ASSERT_TRUE(refused->picView());
    PicturePreviewView* preview = PicturePreviewView::showPicture(bubbleTestPicture(80, 60), nullptr, byName, {});
    // Both users of the address must have finished, the preview here and the downloader below.
    // Otherwise the empty request list could just mean that nothing had been sent yet.
    ASSERT_TRUE(testsupport::waitUntil([&] { return preview->animationFinished() && !preview->indicatorShown(); }));
    ASSERT_TRUE(testsupport::waitUntil([] { return PNImageDownloader::shared().runningCount() == 0; }));
    EXPECT_TRUE(server.httpRequests("pics/t.jpg").isEmpty());
    // The server's picture is 320×240; any other size shows that the bubble did not receive it.
    EXPECT_NE(refused->picView()->avatarImage().size(), picture.size());
    EXPECT_FALSE(preview->downloaded());

    MsgBubbleDataPtr fetched = bubble("http://127.0.0.1:" + port + "/pics/t.jpg");
    // The same picture from the same server loads through the configured host, so the refusal
    // above was due to the name and not to a server that could not answer.
    ASSERT_TRUE(testsupport::waitUntil([&] { return fetched->picView()->avatarImage().size() == picture.size(); }));
    EXPECT_EQ(server.httpRequests("pics/t.jpg").size(), 1);
    // The host is a shared setting, so it is cleared for the tests that follow.
    GetData::data().setStrHttpHost(QString());
}

}  // namespace
