/*
 * Shows the file of an announcement as an icon, a name and a status line, and lets a tap download
 * or open it. loadWithFileMessage rebuilds the children from the record and the disk, and the text
 * it puts in the status line later decides what a tap does. A confirmed tap passes through
 * startDownload to downloadFinished, which updates the record and rebuilds the view. download_ is
 * set while a transfer runs and blocks further taps and a second start.
 */
#include "features/Announcement/AnnouncementList_FileView.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "features/Announcement/AnnouncementImages.h"
#include "features/Announcement/Logic/AnnouncementManager.h"
#include "features/Chat/Bubbles/FileShowView.h"
#include "stores/AnnouncementChatManager.h"
#include "stores/AnnouncementModel.h"
#include "client/PNFileCache/PNFileCache.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFont.h"
#include "uikit/PNIcon.h"
#include "foundation/FileDownload.h"
#include "ui/Images.h"

Q_LOGGING_CATEGORY(lcAnnFile, "pellion.announcement.file")

namespace {

constexpr double kAnnFileIconScale = 0.8;
constexpr double kAnnFileNameGap = 10;
// The status line starts 2 below this height, at y 52, whether the name fills one line or two.
constexpr double kAnnFileNameHeight = 50;
constexpr double kAnnFileGlyphSize = 16;
const QColor kAnnFileGrey(102, 102, 102);

QLabel* annFileLabel(const QString& text, double size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    // File names come from the record, so plain text keeps any markup in them from being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::fontWithSize(size));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setText(text);
    label->adjustSize();
    return label;
}

}  // namespace

AnnouncementList_FileView::AnnouncementList_FileView(const std::shared_ptr<AnnouncementModel>& record,
                                                     double width, QWidget* parent)
    : FileCardBase(parent), width_(width) {
    setObjectName(QStringLiteral("AnnouncementList_FileView"));
    loadWithFileMessage(record);
}

AnnouncementList_FileView::~AnnouncementList_FileView() {
    // Set before cancel(), so a completion reported while cancelling does not rebuild a view that
    // is being destroyed.
    leaving_ = true;
    if (download_) download_->cancel();
}

QString AnnouncementList_FileView::localPath(const AnnouncementModel& record) {
    return AnnouncementManager::localFilePath(record);
}

void AnnouncementList_FileView::loadWithFileMessage(const std::shared_ptr<AnnouncementModel>& record) {
    // Old children are detached at once, so the show loop at the end finds just the new ones.
    // deleteLater keeps a child alive until control returns to the event loop, in case the rebuild
    // was started from one of its own events.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
    fileIcon_ = fileNameLbl_ = extLbl_ = nullptr;
    progressView_ = nullptr;
    record_ = record;
    if (!record) {
        // Without a record the view keeps its width but takes no height, and taps do nothing.
        resize(int(width_), 0);
        return;
    }
    AnnouncementImages::registerImages();
    const QPixmap icon = platform::Images::named(QStringLiteral("icon_file.png"));
    // The size is in logical pixels: an 80 pixel wide pixmap with ratio 2 counts as 40 and is
    // drawn 32 wide.
    const QSizeF iconSize = icon.deviceIndependentSize() * kAnnFileIconScale;
    fileIcon_ = new QLabel(this);
    fileIcon_->setObjectName(QStringLiteral("fileIcon"));
    fileIcon_->setScaledContents(true);
    fileIcon_->setPixmap(icon);
    fileIcon_->setGeometry(QRect(QPoint(0, 0), iconSize.toSize()));

    const double nameLeft = iconSize.width() + kAnnFileNameGap;
    // With an icon 40 wide and width_ 200 the name starts at 50 and gets 150; a width_ below 50
    // gives 0, not a negative width.
    const double nameWidth = std::max(0.0, width_ - iconSize.width() - kAnnFileNameGap);
    const QFont nameFont = PNFont::fontWithSize(14);
    fileNameLbl_ = annFileLabel(FileShowView::twoLineText(record->file_name, nameFont, nameWidth), 14,
                                palette().color(QPalette::WindowText), this);
    fileNameLbl_->setObjectName(QStringLiteral("fileNameLbl"));
    fileNameLbl_->setWordWrap(true);
    fileNameLbl_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fileNameLbl_->setGeometry(QRect(int(nameLeft), 0, int(nameWidth), int(kAnnFileNameHeight)));

    // QRect::right() is the last column inside the rectangle, so adding 1 gives the outer edge
    // that the final size needs.
    double right = fileNameLbl_->geometry().right() + 1;
    double bottom = iconSize.height();
    // A file marked downloaded whose file has gone is offered for download again.
    const bool here = record->fileIsDownloaded && QFileInfo(localPath(*record)).isFile();
    if (here) {
        auto* glyph = new QLabel(this);
        glyph->setObjectName(QStringLiteral("viewedGlyph"));
        glyph->setPixmap(QPixmap::fromImage(PNIcon::imageWithCodeHexColor(QString(QChar(0xE851)),
                                                                          PNColor::c()->pn_common(), kAnnFileGlyphSize)));
        glyph->setGeometry(QRect(int(nameLeft), int(kAnnFileNameHeight + 2), int(kAnnFileGlyphSize),
                                 int(kAnnFileGlyphSize)));
        extLbl_ = annFileLabel(QString::fromUtf8(kViewText), 16, kAnnFileGrey, this);
        // Centres the text on the glyph: the glyph spans y 52 to 67, its integer centre is 59, and
        // a label 21 high lands at int(59.5 - 10.5) = 49.
        extLbl_->move(glyph->geometry().right() + 1, int(glyph->geometry().center().y() + 0.5 - extLbl_->height() / 2.0));
    } else {
        extLbl_ = annFileLabel(QString::fromUtf8(kDownloadText), 16, kAnnFileGrey, this);
        extLbl_->move(int(nameLeft), int(kAnnFileNameHeight + 2));
    }
    extLbl_->setObjectName(QStringLiteral("extLbl"));
    right = std::max(right, double(extLbl_->geometry().right() + 1));
    bottom = std::max(bottom, double(extLbl_->geometry().bottom() + 1));
    resize(int(std::ceil(right)), int(std::ceil(bottom)));
    // Children added to a parent that is already visible stay hidden until shown explicitly.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->show();
    update();
}

void AnnouncementList_FileView::handleButtonClick() {
    if (!record_ || download_ || record_->file_url.isEmpty()) return;
    // The label text is the state here, so changing how it is built also changes what a tap does.
    if (extLbl_ && extLbl_->text() == QString::fromUtf8(kDownloadText)) {
        AlertView_Alert* alert =
            AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"), QString::fromUtf8(kAskText));
        if (!alert) return;
        alert->setConfirmHandler([this] { startDownload(); }, this);
        return;
    }
    const QString path = localPath(*record_);
    // The file may have gone since the last rebuild; then, or if the path lies outside the cache,
    // the tap does nothing.
    if (QFileInfo(path).isFile() && PNFileCache::isInsideCache(path))
        FileShowView::openDownloadedFile(path, record_->file_name, this);
}

void AnnouncementList_FileView::startDownload() {
    // Checked again because the record or download_ may have changed while the question was open.
    if (!record_ || download_) return;
    download_ = FileShowView::startCardDownload(
        this, {extLbl_, fileIcon_, fileNameLbl_, width_}, record_->file_url, localPath(*record_), &progressView_,
        platform::guard(this, [this](bool ok, const QString& error) {
            if (!leaving_) downloadFinished(ok, error);
        }),
        platform::guard(this, [this](qint64 received, qint64 total) {
            emit downloadProgressed(received, total);
        }));
}

void AnnouncementList_FileView::downloadFinished(bool ok, const QString& error) {
    // Cleared first, so downloading() is already false for whoever handles downloadEnded and a new
    // tap can start over.
    download_ = nullptr;
    const auto record = record_;
    if (!record) return;
    if (!ok) {
        // Nothing of the file is kept: the view offers the download again and says it failed.
        qCWarning(lcAnnFile) << "下载失败!" << error;
        loadWithFileMessage(record);
        AlertView_Alert::alertWithTitle(QString(), QString::fromUtf8(kFailedText));
        emit downloadEnded(false);
        return;
    }
    qCInfo(lcAnnFile) << "File downloaded to:" << localPath(*record);
    // Must precede the rebuild, which reads this flag together with the file's presence to choose
    // between the two texts.
    record->fileIsDownloaded = true;
    loadWithFileMessage(record);
    // The file is on disk and shown; without the mark the card offers the download again.
    if (!AnnouncementChatManager::setFileIsDownloaded(record->org_notice_board_id, true))
        qCWarning(lcAnnFile) << "download mark not stored";
    emit downloadEnded(true);
}
