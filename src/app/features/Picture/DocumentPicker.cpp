/*
 * Lets the user choose a file and delivers it as a cache record. The first choice leads either to
 * the desktop's file dialog or to a screen with two tabs. A path from the dialog goes through
 * takeDiskFile, which copies the file into the cache, while a file already in the cache is
 * delivered as it is. Picks made on the screen climb from the page through the screen's callback,
 * which dismisses it, to the callback held by the shared DocumentPicker; picks from the cloud
 * choice reach that callback directly.
 */
#include "features/Picture/DocumentPicker.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>

#include "foundation/ExtensionLog.h"
#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNIconCodes.h"
#include "foundation/PNStringExtension.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "ui/Button.h"
#include "uikit/PNImageExtension.h"
#include "uikit/PNTableExtensions.h"
#include "features/Picture/PictureImages.h"
#include "features/Picture/PicturePicker.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "uikit/PNPageTabBar.h"
#include "uikit/UITableViewCellEx.h"
#include "ui/FilePicker.h"
#include "ui/Images.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"
#include "foundation/WholeFile.h"

Q_LOGGING_CATEGORY(lcDocumentPicker, "pellion.picker.document")

namespace {

const QSizeF kFileRowIconSize(42, 60);

// Copies a picked file into the cache under its own name (replacing one of that name). The copy
// is streamed aside and renamed over the target only when whole, so a failed copy leaves nothing.
QString documentCopyIntoCache(const QString& source, QString* error) {
    const QFileInfo info(source);
    if (!info.isFile()) {
        *error = QStringLiteral("not a file: %1").arg(source);
        return {};
    }
    // The limit itself is allowed: 209715200 bytes pass and one byte more is refused. Checking
    // here avoids starting a copy that is bound to fail.
    if (info.size() > DocumentPicker::kCloudCopyMaxBytes) {
        *error = QStringLiteral("file too big: %1").arg(info.size());
        return {};
    }
    // Only the last part of the source path is used, so files of one name from different folders
    // share a target and the later copy replaces the earlier. The inside check refuses a target
    // that would lie outside the cache.
    const QString target = PNFileCache::getFilePath(info.fileName());
    if (target.isEmpty() || !PNFileCache::isInsideCache(target)) {
        *error = QStringLiteral("no place in the file cache");
        return {};
    }
    QFile in(source);
    platform::WholeFile out(target);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return {};
    }
    if (!out.open()) {
        *error = out.errorString();
        return {};
    }
    constexpr qint64 kChunk = 1024 * 1024;
    qint64 copied = 0;
    // The size is counted again while copying, since the file can grow after the check above. With
    // chunks of 1 MiB, 200 full ones reach the limit exactly and are kept, and a 201st ends the
    // copy. An empty chunk before the end means that reading failed. A file of zero bytes skips
    // the loop and is committed empty.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        copied += chunk.size();
        if (chunk.isEmpty() || copied > DocumentPicker::kCloudCopyMaxBytes || !out.write(chunk)) {
            out.cancel();
            *error = QStringLiteral("could not copy %1").arg(source);
            return {};
        }
    }
    if (!out.commit()) {
        *error = out.errorString();
        return {};
    }
    return target;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DocumentPicker

DocumentPicker& DocumentPicker::shared() {
    static DocumentPicker picker;
    return picker;
}

// One callback is held at a time: a new pick replaces the one before, and a cancelled pick leaves
// it stored.
void DocumentPicker::pickDocumentWithCallback(PickCallback callback) {
    shared().present();
    shared().pickCallback_ = std::move(callback);
}

void DocumentPicker::present() {
    // The desktop is never a system older than the cloud picker: always ask where.
    AlertView_Choose::alertWithTitle(
        QStringLiteral("选择位置"),
        {{QString::fromUtf8(kCloudTitle),
          [] { DocumentPicker::shared().presentICloudDocumentPicker(); }},
         {QString::fromUtf8(kLocalTitle),
          [] { DocumentPicker::shared().presentLocalDocumentPicker(); }}},
        nullptr);
}

void DocumentPicker::presentLocalDocumentPicker() {
    platform::NavigationController* root = BaseViewController::rootNavController();
    if (!root) return;
    auto* screen = new DocumentPicker_VC;
    auto* nav = new platform::NavigationController(screen);
    // The callbacks below are kept by the screen, which is itself inside nav, so they hold nav
    // weakly and do nothing to it once it has been deleted.
    QPointer<platform::NavigationController> weakNav(nav);
    screen->setPickCallback([weakNav](const PNFileData& record) {
        if (weakNav) weakNav->dismissViewController(true);
        // The callback is copied before it is called. If it starts another pick, pickCallback_ is
        // replaced while the copy that is running stays whole.
        if (const PickCallback callback = DocumentPicker::shared().pickCallback_) callback(record);
    });
    screen->setCancelCallback([weakNav](DocumentPicker_VC*) {
        if (weakNav) weakNav->dismissViewController(true);
    });
    root->presentViewController(nav, true);
}

void DocumentPicker::presentICloudDocumentPicker() {
    // Files of any kind: the desktop's disk is where a user's files are.
    platform::FilePicker::pickDocument(platform::Window::mainWindow(), QString(),
                                       [](const QString& path) {
                                           DocumentPicker::shared().documentPickerDidPickDocumentAtPath(path);
                                       });
}

std::optional<PNFileData> DocumentPicker::takeDiskFile(const QString& path) {
    if (path.isEmpty()) return std::nullopt;  // cancelled: the dialog is simply gone
    // Checked here as well as in the copy because only this place tells the user; other failures
    // are just logged. A missing file has size 0, so it passes this test and is then refused by
    // the copy as not being a file.
    if (QFileInfo(path).size() > kCloudCopyMaxBytes) {
        ExtensionLog::shared().appendError(QStringLiteral("file too big: %1").arg(QFileInfo(path).size()));
        AlertView_Alert::alertWithTitle(QStringLiteral("温馨提示"), kTooLargeText);
        return std::nullopt;
    }
    QString error;
    const QString saved = documentCopyIntoCache(path, &error);
    qCInfo(lcDocumentPicker) << "File downloaded to:" << saved;
    if (saved.isEmpty()) {
        ExtensionLog::shared().appendError(error);
        return std::nullopt;
    }
    return PNFileData::fileDataWithFilePath(saved);
}

void DocumentPicker::documentPickerDidPickDocumentAtPath(const QString& path) {
    const std::optional<PNFileData> record = takeDiskFile(path);
    if (record && pickCallback_) pickCallback_(*record);
}

// ---------------------------------------------------------------------------------------------
// FilePicker_View

FilePicker_View::FilePicker_View(QWidget* parent) : PNPageTabBarContent(parent) {}

void FilePicker_View::viewLoaded() {
    PNPageTabBarContent::viewLoaded();
    // The list is read once, when the page loads. A file copied in later by pickFromDisk goes to
    // the callback but does not appear in this table.
    tableItems_ = PNFileCache::getLocalFiles();
    tableView_ = PNTableView::tableViewPlainWithFrame(QRectF(rect()), true, true);
    tableView_->setParent(this);
    tableView_->setObjectName(QStringLiteral("fileTable"));
    tableView_->setGeometry(rect());
    // Above the app's own files: any file of the computer, through the desktop's file dialog.
    diskButton_ = new platform::Button;
    diskButton_->setObjectName(QStringLiteral("pickFromDisk"));
    diskButton_->setImage(QPixmap::fromImage(
        PNIcon::imageWithCodeHexColor(PNIconCodes::E828, PNColor::c()->pn_common(), kDiskIconSize)));
    diskButton_->setTitle(QString::fromUtf8(kDiskTitle));
    diskButton_->setTitleColor(PNString::color(PNColor::c()->pn_text_black()));
    diskButton_->setTitleFont(PNFont::font().pn_middle());
    diskButton_->setContentHorizontalAlignment(Qt::AlignLeft);
    diskButton_->setContentEdgeInsets(QMargins(15, 0, 15, 0));
    diskButton_->setTitleEdgeInsets(QMargins(10, 0, 0, 0));
    diskButton_->setBackgroundColor(Qt::white);
    // The header gets its height before the table receives it; the rows below have their own
    // height from heightForRow.
    diskButton_->resize(width(), int(kDiskRowHeight));
    diskButton_->onTouchUpInside([this] { pickFromDisk(); });
    tableView_->setTableHeaderView(diskButton_);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->reloadData();
    tableView_->show();
}

void FilePicker_View::pickFromDisk() {
    // The dialog's answer may come after this page is gone, so the callback is guarded by it. The
    // record goes to the page's own callback and not straight to DocumentPicker, so a file from
    // the disk dismisses the screen in the same way as a tapped row.
    platform::FilePicker::pickDocument(platform::Window::mainWindow(), QString(), platform::guard(this, [this](const QString& path) {
        const std::optional<PNFileData> record = DocumentPicker::takeDiskFile(path);
        if (record && pickCallback_) pickCallback_(*record);
    }));
}

void FilePicker_View::resizeEvent(QResizeEvent* e) {
    PNPageTabBarContent::resizeEvent(e);
    if (tableView_) tableView_->setGeometry(rect());
}

int FilePicker_View::numberOfRows(platform::TableView*, int) { return int(tableItems_.size()); }

qreal FilePicker_View::heightForRow(platform::TableView*, const platform::IndexPath&) { return kRowHeight; }

platform::TableViewCell* FilePicker_View::cellForRow(platform::TableView* tv, const platform::IndexPath& ip) {
    // A cell is only ever reused at its own position, and then shown as it is.
    const QString identifier = QStringLiteral("%1-%2").arg(ip.section).arg(ip.row);
    // Returning the cell unchanged is right only because tableItems_ is not altered after loading.
    // If the list could change, a cell such as "0-3" would go on showing the name and time of the
    // file that was there before.
    if (platform::TableViewCell* cell = tv->dequeueReusableCell(identifier)) return cell;
    auto* cell = new UITableViewCellEx(platform::TableViewCell::Style::Subtitle, identifier);
    const PNFileData& record = tableItems_[ip.row];
    PictureImages::registerImages();
    const QImage icon = platform::Images::named(QStringLiteral("icon_file.png")).toImage();
    cell->imageView()->setImage(QPixmap::fromImage(PNImage::thumbnailWithImageWithoutScale(icon, kFileRowIconSize)));
    // Plain text makes a file name that contains markup, such as "<b>a</b>.txt", appear literally
    // instead of being rendered.
    cell->textLabel()->setTextFormat(Qt::PlainText);
    cell->textLabel()->setText(record.fileName);
    cell->detailTextLabel()->setText(record.fileTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    return cell;
}

void FilePicker_View::didSelectRow(platform::TableView*, const platform::IndexPath& ip) {
    if (ip.row < 0 || ip.row >= tableItems_.size()) return;
    if (pickCallback_) pickCallback_(tableItems_[ip.row]);
}

// ---------------------------------------------------------------------------------------------
// DocumentPicker_VC

DocumentPicker_VC::DocumentPicker_VC(QObject* parent) : BaseViewController(parent) {}

void DocumentPicker_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(QStringLiteral("选择文件"));
    attachRightButtonWithTitle(QStringLiteral("取消"), [this] {
        if (cancelCallback_) cancelCallback_(this);
    });
    const double w = viewWidth(), h = viewHeight();
    tabPageBar_ = new PNPageTabBar(QRectF(0, 0, w, kTabBarHeight), view());
    tabPageBar_->setObjectName(QStringLiteral("tabPageBar"));
    // Shared by both pages. It reads pickCallback_ at the moment of the pick, so setPickCallback
    // also takes effect when it is called after the view has loaded.
    const auto pick = [this](const PNFileData& record) {
        if (pickCallback_) pickCallback_(record);
    };
    auto* pictures = new PNPageTabBarItem(QStringLiteral("图片"));
    picturePage_ = new PicturePicker_View;
    // Both pages fill what the tab bar leaves: a view 667 high gives them 627.
    picturePage_->setGeometry(0, 0, int(w), int(h - kTabBarHeight));
    picturePage_->setPickCallback(pick);
    pictures->setContentView(picturePage_);
    tabPageBar_->addItem(pictures);
    auto* files = new PNPageTabBarItem(QStringLiteral("文件"));
    filePage_ = new FilePicker_View;
    filePage_->setGeometry(0, 0, int(w), int(h - kTabBarHeight));
    filePage_->setPickCallback(pick);
    files->setContentView(filePage_);
    tabPageBar_->addItem(files);
    tabPageBar_->layoutSubviews();
    // Selected only after both items are in place; the pictures were added first and so are index
    // 0.
    tabPageBar_->selectItemWithIndex(0, false, true);
    tabPageBar_->show();
}
