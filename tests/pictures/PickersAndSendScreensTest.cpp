// The picture picker and grid, the document picker and its screen, and the picture and file
// send screens (names, thumbnails, the size limit, hand-back and sending).
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageWriter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtTest/QTest>

#include "AlertChecks.h"
#include "foundation/PNUserDefaults.h"
#include "basescreens/ShareMethods.h"
#include "PicturesTestSupport.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "client/PNFileCache/PNFileCache.h"
#include "features/Picture/DocumentPicker.h"
#include "features/Picture/PicturePicker.h"
#include "features/Picture/SendFile_VC.h"
#include "features/Picture/SendPictureViewController.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNImageCache.h"
#include "ui/Button.h"
#include "ui/FilePicker.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/Images.h"

namespace {

using namespace picturestest;

// Writes a one-colour picture of w by h pixels and returns the path, so a call can be used
// directly as the dialog's answer. The encoding comes from format, not from the ending of the
// path. A failed write marks the test as failed but doesn't stop it, and the path is still
// returned.
QString writePicture(const QString& path, int w, int h, const char* format = "png") {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 150, 90));
    QImageWriter writer(path, format);
    EXPECT_TRUE(writer.write(image)) << path.toStdString();
    return path;
}

// Gives the newest alert if it is a choice menu. The result is null when no alert is up or when
// the last one is of another kind, so callers assert on it before they touch its callback.
AlertView_Choose* lastChoice() {
    const auto all = AlertView_Manager::shared().alertViews();
    return all.isEmpty() ? nullptr : qobject_cast<AlertView_Choose*>(all.last());
}

// Base for the picker tests. PicturePicker::shared() outlives a single test, so whatever a test
// sets on it has to be undone in TearDown(), or the next test would start with it.
class PickerTest : public PicturesTest {
protected:
    void SetUp() override {
        PicturesTest::SetUp();
        clock_ = std::make_unique<platform::VirtualClock>();
        // The photo library becomes an empty temporary folder, so a test sees just the pictures it
        // writes there itself.
        PNFileCache::setPhotoLibraryDirectoryForTesting(library_.path());
    }
    void TearDown() override {
        // Drops an answer that was queued but not used, for instance after a failed assertion, so
        // that it can't reach a dialog of a later test.
        platform::FilePicker::clearNextChoice();
        PicturePicker::shared().reset();
        PNFileCache::setPhotoLibraryDirectoryForTesting({});
        clock_.reset();
        PicturesTest::TearDown();
    }
    // Lets the delayed start run and the dialog's answer arrive.
    void settle() {
        // One millisecond past the delay makes the start due even if the timer needs the time to
        // be passed and not merely reached. The event passes come after it, since until the clock
        // moves there is nothing for them to deliver.
        clock_->advance(PicturePicker::kStartDelayMs + 1);
        testsupport::nextPass();
        testsupport::nextPass();
    }
    // Held by pointer so that a test can drop the virtual clock halfway and go on in real time, as
    // the grid test does.
    std::unique_ptr<platform::VirtualClock> clock_;
    QTemporaryDir library_;
    // Files that the dialog "chooses" live here, apart from library_, so they don't show up as
    // photo library pictures.
    QTemporaryDir files_;
};

// Runs the whole pick twice on the same shared picker. The second round has to set source, editing
// and callback again, because the first one is expected to leave them cleared.
TEST_F(PickerTest, AFixedSourcePicksWithoutAMenuAndResetsAfter) {
    const QString path = writePicture(files_.filePath("wide.png"), 300, 200);
    for (bool editing : {false, true}) {
        QList<QImage> got;
        PicturePicker& picker = PicturePicker::shared();
        picker.setSourceType(PicturePickerSourceTypePhotoLibrary);
        picker.setAllowsEditing(editing);
        // The answer is queued before settle(), because the dialog takes it while settle() runs.
        platform::FilePicker::setNextChoice(path);
        picker.setPickCallback([&](const QImage& image, PicturePicker* p) {
            got << image;
            EXPECT_TRUE(p->pickingMediaWithInfo().contains("UIImagePickerControllerOriginalImage"));
        });
        settle();
        EXPECT_TRUE(AlertView_Manager::shared().alertViews().isEmpty());  // no menu
        ASSERT_EQ(got.size(), 1) << editing;
        // Editing crops to a square with the shorter side as its edge: 300 by 200 becomes 200 by
        // 200. Without editing the size stays as it was.
        EXPECT_EQ(got[0].size(), editing ? QSize(200, 200) : QSize(300, 200));
        EXPECT_EQ(picker.sourceType(), PicturePickerSourceTypeNone);
        EXPECT_FALSE(picker.allowsEditing());
        EXPECT_FALSE(picker.pickCallback());
    }
}

// No source type is set here, and that is what makes the picker show its menu instead of going
// straight to the dialog.
TEST_F(PickerTest, TheMenuOffersTheAlbumOnlyAndATouchOutsideResets) {
    PicturePicker& picker = PicturePicker::shared();
    int calls = 0;
    picker.setSourceTypeTitle("发送图片");
    picker.setPickCallback([&](const QImage&, PicturePicker*) { ++calls; });
    settle();
    AlertView_Choose* menu = lastChoice();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "发送图片");
    ASSERT_EQ(picker.pickerItems().size(), 1);
    EXPECT_EQ(picker.pickerItems()[0].itemName, "从图片文件中选取");
    // The menu reports a touch outside through the same callback as a chosen item, with this event
    // name in place of an item name.
    menu->callback()("alert__event_cancel", menu);
    EXPECT_TRUE(picker.sourceTypeTitle().isEmpty());
    EXPECT_TRUE(picker.pickerItems().isEmpty());
    EXPECT_FALSE(picker.pickCallback());

    // A cancelled dialog calls nothing and clears the callback.
    AlertView_Manager::shared().removeAllAlertViews();
    testsupport::nextPass();
    picker.setSourceType(PicturePickerSourceTypePhotoLibrary);
    // A null string is the queued answer that stands for a dialog closed without a choice. It
    // differs from queuing nothing.
    platform::FilePicker::setNextChoice(QString());
    picker.setPickCallback([&](const QImage&, PicturePicker*) { ++calls; });
    settle();
    // The counter is shared by both halves, so zero here covers the touch outside as well as the
    // cancelled dialog.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(picker.pickCallback());
}

// Two kinds of bad file are tried: plain text with a picture's ending, and a real JPEG that breaks
// off. Both have to end in the same alert, with the callback not called.
TEST_F(PickerTest, FilesThatAreNoPictureGetAnAlert) {
    QFile text(files_.filePath("notes.jpg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a picture at all");
    text.close();
    const QString good = writePicture(files_.filePath("full.jpg"), 400, 300, "jpeg");
    QFile full(good);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    QFile cut(files_.filePath("cut.jpg"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The first 200 bytes keep the JPEG's opening marker but lose the picture data. The file
    // therefore looks like a JPEG at its start and fails only when it is decoded.
    cut.write(full.read(200));
    cut.close();
    for (const QString& path : {text.fileName(), cut.fileName()}) {
        int calls = 0;
        PicturePicker::shared().setSourceType(PicturePickerSourceTypePhotoLibrary);
        platform::FilePicker::setNextChoice(path);
        PicturePicker::shared().setPickCallback([&](const QImage&, PicturePicker*) { ++calls; });
        settle();
        EXPECT_EQ(calls, 0) << path.toStdString();
        EXPECT_EQ(shownAlertMessages(), QStringList{"无法读取该图片"}) << path.toStdString();
        // The alert is removed before the next round. Otherwise the second file would find two
        // messages and the exact comparison with a one-entry list would fail.
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::nextPass();
    }
}

TEST_F(PickerTest, TheGridShowsCachePicturesThenTheLibraryInOneReload) {
    clock_.reset();  // the library is listed off the main thread, in real time
    QImage small(20, 20, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(PNFileCache::createFileByName("cached.png", platform::Images::pngData(small)));
    // A cache file that is no picture, like the video in the library below. Neither may appear in
    // the grid, which leaves cached.png and the three library pictures: four items.
    ASSERT_TRUE(PNFileCache::createFileByName("doc.pdf", "%PDF"));
    for (const char* name : {"a.png", "b.png", "c.png"}) writePicture(library_.filePath(name), 30, 20);
    QFile video(library_.filePath("clip.mp4"));
    ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    video.close();

    PicturePicker_View grid(window_.get());
    grid.resize(375, 500);
    QList<PNFileData> picked;
    grid.setPickCallback([&](const PNFileData& d) { picked << d; });
    grid.loadIfNeeded();
    // The cache pictures are there as soon as loadIfNeeded() returns, which is the first reload.
    // The library follows later as the second.
    EXPECT_EQ(grid.reloadCount(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return grid.collectionItems().size() == 4 && grid.reloadCount() == 2; }));
    // Waits a little longer after the goal is reached, so that a further reload arriving late
    // would still be counted by the next check.
    testsupport::spin(30);
    EXPECT_EQ(grid.reloadCount(), 2);  // the whole album arrived together: one reload
    EXPECT_EQ(grid.collectionItems()[0].fileName, "cached.png");
    EXPECT_TRUE(grid.collectionItems()[0].assetUrl.isEmpty());
    EXPECT_EQ(grid.collectionView()->model()->rowCount(), 4);
    // Item 0 is the cached picture, so index 2 falls among the library pictures. Those carry an
    // assetUrl, while the cached one has it empty.
    grid.selectItemAt(2);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_FALSE(picked[0].assetUrl.isEmpty());
}

// --- Document picker ---

class DocumentPickerTest : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        // The picker presents its local screen on the window's root controller. The tests find
        // that screen again through root_->presentedViewController().
        root_ = new platform::NavigationController(new platform::ViewController);
        window_->setRootViewController(root_);
    }
    platform::NavigationController* root_ = nullptr;
};

// Goes through three outcomes with one list: a copy that works, a source that is gone and a source
// that is too large. The list must stay at one entry after the first.
TEST_F(DocumentPickerTest, ACloudPictureIsCopiedIntoTheCache) {
    const QString source = writePicture(files_.filePath("IMG_0001.PNG"), 64, 48);
    QList<PNFileData> got;
    DocumentPicker::pickDocumentWithCallback([&](const PNFileData& d) { got << d; });
    AlertView_Choose* menu = lastChoice();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "选择位置");
    platform::FilePicker::setNextChoice(source);
    menu->callback()("云端文件", menu);
    // The record arrives after the menu callback has returned, so the test waits for it instead of
    // reading got at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got[0].filePath, PNFileCache::getCacheDirectory() + "/IMG_0001.PNG");
    EXPECT_EQ(got[0].fileSize, QFileInfo(source).size());
    EXPECT_EQ(got[0].fileName, "IMG_0001.PNG");

    // A file that went away before the copy gives no callback and leaves nothing.
    DocumentPicker::shared().documentPickerDidPickDocumentAtPath(files_.filePath("gone.png"));
    EXPECT_EQ(got.size(), 1);
    EXPECT_FALSE(QFile::exists(PNFileCache::getFilePath("gone.png")));

    // A file over the limit is not taken, and the user is told (a sparse file: no disk used).
    QFile big(files_.filePath("huge.mov"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must be refused. resize() sets the length
    // without writing the contents.
    ASSERT_TRUE(big.resize(DocumentPicker::kCloudCopyMaxBytes + 1));
    big.close();
    DocumentPicker::pickDocumentWithCallback([&](const PNFileData& d) { got << d; });
    menu = lastChoice();
    ASSERT_NE(menu, nullptr);
    platform::FilePicker::setNextChoice(big.fileName());
    menu->callback()("云端文件", menu);
    // A refused file gives no callback, so the alert is the sign that the attempt is over.
    // Checking got before it would prove nothing.
    ASSERT_TRUE(testsupport::waitUntil([] { return testsupport::shownAlertMessages().contains(DocumentPicker::kTooLargeText); }));
    EXPECT_EQ(got.size(), 1);
    EXPECT_FALSE(QFile::exists(PNFileCache::getFilePath("huge.mov")));
}

// The cloud chooser is the desktop's file dialog, for files of any kind, not only pictures.
TEST_F(DocumentPickerTest, TheCloudChooserOffersFilesOfAnyKind) {
    // This test looks at the real dialog (and closes it itself).
    struct AllowDialogs {
        // Real dialogs are allowed for the life of this object. The destructor forbids them again
        // even when a failed ASSERT leaves the test early.
        AllowDialogs() { platform::FilePicker::setDialogsAllowed(true); }
        ~AllowDialogs() { platform::FilePicker::setDialogsAllowed(false); }
    } allow;
    QStringList filters;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The timer also fires before the dialog is up, or while it is still hidden. Those rounds
        // are skipped and the next one looks again.
        if (!dialog || !dialog->isVisible()) return;
        filters = dialog->nameFilters();
        dialog->reject();
    });
    // Started before the menu callback, because a modal dialog can hold that call until it closes.
    // The timer then fires inside the dialog's own event loop, reads the filters and rejects it.
    probe.start(0);
    DocumentPicker::pickDocumentWithCallback([](const PNFileData&) {});
    AlertView_Choose* menu = lastChoice();
    ASSERT_NE(menu, nullptr);
    menu->callback()("云端文件", menu);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !filters.isEmpty(); }));
    EXPECT_EQ(filters, QStringList{QFileDialog::tr("All Files (*)")});
}

TEST_F(DocumentPickerTest, TheLocalScreenListsFilesAndCancelCallsNothing) {
    ASSERT_TRUE(PNFileCache::createFileByName("report.pdf", "%PDF-1.4"));
    QList<PNFileData> got;
    DocumentPicker::pickDocumentWithCallback([&](const PNFileData& d) { got << d; });
    AlertView_Choose* menu = lastChoice();
    ASSERT_NE(menu, nullptr);
    menu->callback()("本地文件", menu);
    // The screen isn't presented bare but as the top of its own navigation controller, so two
    // casts are needed to reach it.
    auto* nav = qobject_cast<platform::NavigationController*>(root_->presentedViewController());
    ASSERT_NE(nav, nullptr);
    auto* screen = qobject_cast<DocumentPicker_VC*>(nav->topViewController());
    ASSERT_NE(screen, nullptr);
    screen->view();
    EXPECT_EQ(screen->title(), "选择文件");
    FilePicker_View* files = screen->filePage();
    files->loadIfNeeded();
    ASSERT_EQ(files->tableItems().size(), 1);
    files->tableView()->reloadData();
    platform::TableViewCell* cell = files->tableView()->cellForRow({0, 0});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), "report.pdf");
    // Only the form of the date is checked, such as 2024-05-06 07:08, since the file is created
    // during the run and its time differs each time.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$").match(cell->detailTextLabel()->text()).hasMatch());

    // The screen's callbacks are called directly, without clicks, so this checks what
    // DocumentPicker attached to them.
    screen->cancelCallback()(screen);
    EXPECT_TRUE(got.isEmpty());
    // Picking on the screen hands the record over.
    screen->pickCallback()(files->tableItems()[0]);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].fileName, "report.pdf");
}

// On the local screen's "文件" page, above the app's own files, a row opens the desktop's file
// dialog: the file chosen there is copied into the cache and handed on, and the screen closes.
TEST_F(DocumentPickerTest, TheLocalFilesPageOffersAnyFileOfTheComputer) {
    ASSERT_TRUE(PNFileCache::createFileByName("report.pdf", "%PDF-1.4"));
    QFile source(files_.filePath("notes.txt"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // Thirteen characters and the line end make 14 bytes, the size expected again in the copied
    // record at the end.
    ASSERT_EQ(source.write("meeting notes\n"), 14);
    source.close();
    QList<PNFileData> got;
    DocumentPicker::pickDocumentWithCallback([&](const PNFileData& d) { got << d; });
    AlertView_Choose* menu = lastChoice();
    ASSERT_NE(menu, nullptr);
    menu->callback()("本地文件", menu);
    auto* nav = qobject_cast<platform::NavigationController*>(root_->presentedViewController());
    ASSERT_NE(nav, nullptr);
    auto* screen = qobject_cast<DocumentPicker_VC*>(nav->topViewController());
    ASSERT_NE(screen, nullptr);
    screen->view();
    screen->tabPageBar()->selectItemWithIndex(1, false, true);
    FilePicker_View* files = screen->filePage();
    files->loadIfNeeded();
    ASSERT_TRUE(files->diskButton());
    EXPECT_EQ(files->tableView()->tableHeaderView(), files->diskButton()) << "above the files";
    EXPECT_TRUE(files->diskButton()->isVisibleTo(files));
    // The app's own files are still listed under it.
    ASSERT_EQ(files->tableItems().size(), 1);
    EXPECT_EQ(files->tableItems()[0].fileName, "report.pdf");
    platform::Button* disk = files->diskButton();
    EXPECT_EQ(disk->currentTitle(), QString::fromUtf8(FilePicker_View::kDiskTitle));

    // Cancelled: nothing.
    platform::FilePicker::setNextChoice(QString());
    // A real click in the middle of the button, unlike the direct callback calls elsewhere, so the
    // button's own connection is tested too.
    QTest::mouseClick(disk, Qt::LeftButton, {}, QPoint(disk->width() / 2, disk->height() / 2));
    // Gives an unwanted callback time to arrive before the list is checked for being empty.
    testsupport::spin(5);
    EXPECT_TRUE(got.isEmpty());
    platform::FilePicker::setNextChoice(source.fileName());
    QTest::mouseClick(disk, Qt::LeftButton, {}, QPoint(disk->width() / 2, disk->height() / 2));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !got.isEmpty(); }));
    EXPECT_EQ(got[0].fileName, "notes.txt");
    EXPECT_EQ(got[0].filePath, PNFileCache::getCacheDirectory() + "/notes.txt");
    EXPECT_EQ(got[0].fileSize, 14);
    EXPECT_TRUE(QFile::exists(got[0].filePath));
}

// --- Send screens ---

class SendScreenTest : public PicturesTest {
protected:
    void SetUp() override {
        PicturesTest::SetUp();
        // A fixed start time makes picture names predictable, since they are built from the
        // current millisecond. The clock stands still unless a test advances it.
        clock_ = std::make_unique<platform::VirtualClock>(1'750'000'000'123);
        // Both senders are replaced by recorders that turn each argument into text, so a whole
        // send can be compared as one list of strings.
        SendPictureViewController::setMessageSender([this](const QString& to, quint64 type, const QString& name, int kind) {
            sent_ << QStringList{to, QString::number(type), name, QString::number(kind)};
        });
        SendPictureViewController::setActivitySender([this](const QString& id, quint64 type, const QString& text,
                                                            const QString&, const QString& name) {
            activity_ << QStringList{id, QString::number(type), text, name};
        });
    }
    void TearDown() override {
        // The recorders capture this and are stored outside the fixture. They are removed here so
        // that no later send calls into a destroyed test object.
        SendPictureViewController::setMessageSender({});
        SendPictureViewController::setActivitySender({});
        clock_.reset();
        PicturesTest::TearDown();
    }
    std::unique_ptr<platform::VirtualClock> clock_;
    QList<QStringList> sent_, activity_;
    QTemporaryDir files_;
};

TEST_F(SendScreenTest, APictureIsStoredWithItsThumbnailAndSent) {
    QImage picture(3000, 2000, QImage::Format_RGB32);
    picture.fill(QColor(200, 100, 50));
    auto* screen = new SendPictureViewController;
    screen->setSendPictureImage(picture);
    screen->setCommunicateType(1);
    screen->setChatObject({{"uid", "2"}, {"displayName", "小王"}});
    screen->view();
    EXPECT_EQ(screen->title(), "小王");
    const QString name = screen->send();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}\\.jpg$").match(name).hasMatch()) << name.toStdString();
    // The name is the MD5 of sender, target and time, here "<me>_to_2_1750000000123.000000", plus
    // the ending. It can be worked out again after send() because the clock hasn't moved.
    EXPECT_EQ(name, ShareMethods::changeToMD5(QString("%1_to_2_%2.000000").arg(kMe).arg(platform::nowMs())) + ".jpg");
    // Without this the pictures might come from memory, and the checks below would say nothing
    // about what was stored on disk.
    PNImageCache::shared().clearMemory();
    EXPECT_EQ(PNImageCache::shared().imageFromDisk(name).size(), QSize(3000, 2000));
    // The thumbnail keeps the proportions: 3000 by 2000 scaled by 0.3 gives 900 by 600. It is
    // stored under the picture's name with "_thumb" after the ending.
    EXPECT_EQ(PNImageCache::shared().imageFromDisk(name + "_thumb").size(), QSize(900, 600));
    ASSERT_EQ(sent_.size(), 1);
    EXPECT_EQ(sent_[0], (QStringList{"2", "2", name, "1"}));

    // A second picture in the same millisecond to the same target keeps the first one.
    const QString again = SendPictureViewController::pictureName(kMe, "2", double(platform::nowMs()));
    // The same three inputs give the same 32-digit hash, but a picture of that name is already
    // stored. The new name therefore gets an underscore and a further part after the hash, and the
    // first file isn't overwritten.
    EXPECT_NE(again, name);
    EXPECT_TRUE(again.startsWith(name.left(32) + "_"));
    delete screen;
}

TEST_F(SendScreenTest, ActivityChatsAndHandBack) {
    QImage picture(100, 80, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    auto* activity = new SendPictureViewController;
    activity->setSendPictureImage(picture);
    activity->setCommunicateType(9);
    // This chat object has an activity_id and no displayName. The id becomes the target of the
    // activity sender, and the title falls back to the general one.
    activity->setChatObject({{"activity_id", "a9"}});
    activity->setSendText("活动");
    activity->view();
    EXPECT_EQ(activity->title(), "发送图片");
    const QString name = activity->send();
    ASSERT_EQ(activity_.size(), 1);
    EXPECT_EQ(activity_[0], (QStringList{"a9", "2", "活动", name}));
    EXPECT_TRUE(sent_.isEmpty());
    // The text is also left in the shared GetData record, besides being passed to the sender.
    EXPECT_EQ(GetData::data().audioOrPictureText(), "活动");
    delete activity;

    auto* handBack = new SendPictureViewController;
    handBack->setSendPictureImage(picture);
    // In this mode the picture's name goes to the callback and neither sender is used. The count
    // of one in activity_ below is still the send from the first half.
    handBack->setIsSendAnnouncement(true);
    QStringList names;
    handBack->setCallback([&](const QString& n) { names << n; });
    handBack->view();
    EXPECT_EQ(handBack->title(), "发送图片");
    handBack->chatToolbarDidClickedType(handBack->toolbar(), 128);
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(sent_.isEmpty());
    EXPECT_EQ(activity_.size(), 1);
    delete handBack;
}

TEST_F(SendScreenTest, TheFileLimitIsJudgedFromTheSizeAlone) {
    // The rows sit on both sides of the limit: 10485760 bytes pass, 10485761 don't. The last file,
    // 2621440 bytes, would pass under the default and is refused just because of the stored limit
    // of 2.
    const struct {
        qint64 bytes;
        float limitMb;  // 0: the default
        // Null means the file is accepted and its path handed back. Otherwise this is the exact
        // text of the one alert expected.
        const char* refusal;
    } cases[] = {
        {10LL * 1024 * 1024, 0, nullptr},
        {10LL * 1024 * 1024 + 1, 0, "文件不能超过10.000000MB"},
        {2LL * 1024 * 1024 * 1024, 0, "文件不能超过10.000000MB"},  // a sparse 2 GB file: never read
        {qint64(2.5 * 1024 * 1024), 2, "文件不能超过2.000000MB"},  // the server set the limit to 2
    };
    int n = 0;
    for (const auto& c : cases) {
        // The stored limit isn't taken back inside the loop, so a row that relies on the default
        // has to stand before the row that sets one.
        if (c.limitMb > 0) PNUserDefaults::setObjectNotNil(double(c.limitMb), QString::fromLatin1(SendFile_VC::kMaxSizeKey));
        QFile f(files_.filePath(QStringLiteral("f%1.bin").arg(++n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(c.bytes));
        f.close();
        auto* screen = new SendFile_VC;
        screen->setFileData(PNFileData::fileDataWithFilePath(f.fileName()));
        QStringList paths;
        screen->setCallback([&](const QString& p) { paths << p; });
        screen->view();
        EXPECT_EQ(screen->title(), "上传文件");
        EXPECT_EQ(screen->sizeLbl()->text(), PNFileData::fileDataWithFilePath(f.fileName()).fileSizeStr());
        screen->chatToolbarDidClickedType(screen->toolbar(), 128);
        if (c.refusal) {
            EXPECT_TRUE(paths.isEmpty()) << c.bytes;
            EXPECT_EQ(shownAlertMessages(), QStringList{c.refusal}) << c.bytes;
        } else {
            EXPECT_EQ(paths, QStringList{f.fileName()}) << c.bytes;
            EXPECT_TRUE(shownAlertMessages().isEmpty()) << c.bytes;
        }
        // Each round compares the full list of alerts, so a message left from one row would spoil
        // the next.
        AlertView_Manager::shared().removeAllAlertViews();
        testsupport::nextPass();
        delete screen;
        f.remove();
    }
}

TEST_F(SendScreenTest, ALibraryPictureIsCopiedIntoTheCacheBeforeItIsHandedBack) {
    QTemporaryDir library;
    const QString source = writePicture(library.filePath("IMG_7.png"), 50, 40);
    auto* screen = new SendFile_VC;
    // A record made from an asset points into the photo library. Its file is copied on sending,
    // whereas a record made from a plain path is handed back with that same path.
    screen->setFileData(PNFileData::fileDataWithAsset(source));
    screen->setText("照片");
    QStringList paths;
    screen->setCallback([&](const QString& p) { paths << p; });
    screen->view();
    EXPECT_EQ(screen->nameLbl()->text(), "IMG_7.png");
    EXPECT_EQ(screen->text(), "照片");
    screen->send();
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(paths[0], PNFileCache::getFilePath("IMG_7.png"));
    QFile a(source), b(paths[0]);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // Equal bytes show that the picture was copied as a file and not decoded and saved anew.
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_EQ(GetData::data().audioOrPictureText(), "照片");
    delete screen;
}

}  // namespace
