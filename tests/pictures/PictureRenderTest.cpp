// What the file bubble and the file send screen show: every text whole inside its widget, the
// file icon drawn, and the bubble's parts in their places.
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>

#include "features/Chat/Bubbles/FileShowView.h"
#include "PicturesTestSupport.h"
#include "RenderChecks.h"
#include "client/PNFileCache/PNFileCache.h"
#include "features/Picture/SendFile_VC.h"
#include "RecordSeeds.h"

namespace {

using namespace picturestest;

// Lays out real widgets in a shown window and checks geometry and pixels. Two bubbles cover a file
// not yet fetched and one already on disk; the send screen follows with a file made for the
// purpose.
TEST_F(PicturesTest, FileBubbleAndFileSendScreenDrawTheirTextsWhole) {
    window_->resize(375, 667);
    // A stack widget with a parent: it leaves scope before TearDown destroys the window, so it is
    // taken off its parent first and is not deleted twice. The bubbles are its children and go
    // with it.
    QWidget host(window_.get());
    host.setGeometry(0, 0, 375, 300);
    // The host must paint its own background, because the ink count below compares pixels with
    // this one palette colour.
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    pal.setColor(QPalette::WindowText, Qt::black);
    host.setPalette(pal);
    host.show();
    auto message = testsupport::MessageSeed{.messageId = "r1",
                                            .messageSeq = 1,
                                            .conversationId = "2",
                                            .contentType = Message::kContentFile,
                                            .textContent = "年度预算-2026.xlsx",
                                            .fileUrl = "http://127.0.0.1:1/f",
                                            .audioText = "请大家查看",
                                            .msgTimestamp = 1000}.make();
    auto* bubble = new FileShowView(message, &host);
    bubble->move(20, 20);
    auto done = testsupport::MessageSeed{.messageId = "r2",
                                         .messageSeq = 1,
                                         .conversationId = "2",
                                         .isMyMessage = true,
                                         .contentType = Message::kContentFile,
                                         .textContent = "notes.txt",
                                         .fileUrl = "http://127.0.0.1:1/g",
                                         .msgTimestamp = 1000}.make();
    // The flag and the file on disk are both put in place before the bubble is built, so that it
    // can start out as downloaded.
    done->fileIsDownloaded = true;
    {
        // The inner scope closes the file, so its bytes are written out before the bubble looks
        // for it.
        QFile here(PNFileCache::getMessageFilePath("r2", "notes.txt"));
        ASSERT_TRUE(here.open(QIODevice::WriteOnly));
        here.write("notes");
    }
    auto* downloaded = new FileShowView(done, &host);
    downloaded->move(20, 180);
    bubble->show();
    downloaded->show();
    host.show();
    // Lets pending layout and paint events run; geometry read earlier might not be final.
    testsupport::nextPass();
    testsupport::renderToPng(&host, "file_bubbles");
    EXPECT_TRUE(rendercheck::clippedTexts(&host).isEmpty()) << rendercheck::clippedTexts(&host).join(',').toStdString();
    const QImage shot = host.grab().toImage();
    const QColor bg = host.palette().color(QPalette::Window);
    // The icon's geometry is relative to the bubble, while the shot is of the host. Adding the
    // bubble's position converts it: an icon at x 10 would be found at x 30. More than 40
    // differing pixels means that something was really drawn.
    EXPECT_GT(rendercheck::inkCount(shot, bubble->fileIcon()->geometry().translated(bubble->pos()), bg), 40);
    EXPECT_EQ(downloaded->extLbl()->text(), "点击查看");
    EXPECT_LE(bubble->fileNameLbl()->geometry().right(), int(FileShowView::kWidth));

    QTemporaryDir dir;
    QFile f(dir.filePath("季度报告.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 1536 bytes are 1.5 times 1024, which gives the "1.5 KB" expected of the size label.
    f.write(QByteArray(1536, 'x'));
    // Closed before the file data is made from the path, since buffered bytes would be missing
    // from the size on disk.
    f.close();
    auto* screen = new SendFile_VC;
    screen->setFileData(PNFileData::fileDataWithFilePath(f.fileName()));
    screen->view()->setParent(window_.get());
    screen->view()->setGeometry(0, 0, 375, 603);
    screen->view()->show();
    testsupport::nextPass();
    testsupport::renderToPng(screen->view(), "send_file");
    EXPECT_EQ(screen->sizeLbl()->text(), "1.5 KB");
    EXPECT_TRUE(rendercheck::clippedTexts(screen->contentView()).isEmpty())
        << rendercheck::clippedTexts(screen->contentView()).join(',').toStdString();
    // QRect::right() is left + width - 1, so the last column inside the content view is width() -
    // 1 and the comparison is strict.
    EXPECT_LT(screen->nameLbl()->geometry().right(), screen->contentView()->width());
    delete screen;
}

}  // namespace
