/*
 * Builds the file card of a message, downloads its file and opens the result. loadWithFileMessage
 * creates the child widgets, and the text it gives extLbl_ is also the state that
 * handleButtonClick reads to choose between downloading and opening. A download runs from
 * startDownload through the shared startCardDownload to downloadFinished, which sets the message's
 * mark and then builds the card anew. Child pointers therefore hold only until the next build, and
 * code that outlives one has to use a QPointer.
 */
#include "features/Chat/Bubbles/FileShowView.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMimeDatabase>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundation/Guard.h"
#include "foundation/PNNotificationCenter.h"
#include "basescreens/ShareMethods.h"
#include "features/InputBar/PNEmotionView.h"
#include "client/PNFileCache/PNFileCache.h"
#include "client/PNFileCache/Photo.h"
#include "features/Picture/PicturePreviewView.h"
#include "features/Picture/PictureImages.h"
#include "uikit/AlertView_Alert.h"
#include "foundation/PNColor.h"
#include "uikit/PNFont.h"
#include "foundation/PNHexColor.h"
#include "uikit/PNIcon.h"
#include "foundation/PNStyleImageHelper.h"
#include "foundation/FileDownload.h"
#include "ui/Images.h"

Q_LOGGING_CATEGORY(lcFileBubble, "pellion.chat.file")

namespace {

constexpr double kFileIconScale = 0.8;
constexpr double kNameGap = 10;
constexpr double kNameHeight = 50;
constexpr double kNameFontSize = 14;
constexpr double kStateFontSize = 16;
constexpr double kGlyphSize = 16;
constexpr double kCaptionGap = 5;
constexpr double kButtonRadius = 3;
constexpr qint64 kTextViewerMaxBytes = 2 * 1024 * 1024;
const QColor kFileStateGrey(102, 102, 102);
const QString kViewedGlyph = QString(QChar(0xE851));
constexpr const char* kAnnouncementRefresh = "refresh.announcement.withOutScroll";

std::mutex gFileOpenerMutex;
// Guarded by gFileOpenerMutex; while it is empty, URLs go to QDesktopServices.
std::function<bool(const QUrl&)> gFileOpener;

bool fileShowOpenOnDesktop(const QUrl& url) {
    std::function<bool(const QUrl&)> opener;
    {
        // The opener is copied under the lock and called outside it. The mutex is not recursive,
        // so an opener that itself called setDesktopOpener would otherwise deadlock.
        std::lock_guard lock(gFileOpenerMutex);
        opener = gFileOpener;
    }
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

QLabel* fileShowLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text keeps a file name that contains markup, such as "<b>a</b>.txt", from being
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setText(text);
    label->adjustSize();
    return label;
}

// Whether the text is plain text we can show ourselves (by content, not by the peer's name).
bool fileShowIsText(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    // inherits() also accepts the types derived from text/plain, such as source code, and not only
    // the exact type.
    return type.inherits(QStringLiteral("text/plain"));
}

void fileShowTextViewer(const QString& path, const QString& title) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    // A longer file shows only its first 2 MiB, which bounds both the memory used and the work of
    // the text widget.
    const QByteArray bytes = file.read(kTextViewerMaxBytes);
    auto* viewer = new QWidget(QApplication::activeWindow(), Qt::Dialog);
    // Nobody keeps a pointer to the viewer; closing it by the button or by the window frame frees
    // it together with its children.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setObjectName(QStringLiteral("fileTextViewer"));
    viewer->setWindowTitle(title);
    auto* layout = new QVBoxLayout(viewer);
    auto* text = new QPlainTextEdit(viewer);
    text->setReadOnly(true);
    text->setPlainText(QString::fromUtf8(bytes));
    layout->addWidget(text);
    auto* close = new QPushButton(QStringLiteral("关闭"), viewer);
    QObject::connect(close, &QPushButton::clicked, viewer, &QWidget::close);
    layout->addWidget(close);
    viewer->resize(360, 560);
    viewer->show();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FileShowProgressView

FileShowProgressView::FileShowProgressView(QWidget* parent) : QWidget(parent) {
    progressLbl_ = new QLabel(this);
    progressLbl_->setObjectName(QStringLiteral("progressLbl"));
    progressLbl_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progressLbl_->setFont(PNFont::fontWithSize(12));
    QPalette pal = progressLbl_->palette();
    pal.setColor(QPalette::WindowText, Qt::gray);
    progressLbl_->setPalette(pal);
    progressLbl_->resize(kLabelSize.toSize());
    progressLbl_->setText(QStringLiteral("0%"));
}

void FileShowProgressView::setProgress(float progress) { setProgress(progress, false); }

void FileShowProgressView::setProgress(float progress, bool) {
    // Values outside the range are pulled to 0 or 1, so the bar cannot be painted past its track.
    // Since the percent is cut, 0.999 still reads 99% and 100% appears only at the full value.
    progress_ = std::clamp(progress, 0.0f, 1.0f);
    // The whole percent, cut: 0.257 reads 25%.
    progressLbl_->setText(QStringLiteral("%1%").arg(int(std::floor(double(progress_) * 100 + 1e-9))));
    update();
}

void FileShowProgressView::setFrame(const QRectF& frame) {
    // With the 35 by 20 label, a frame 100 wide leaves 65 for the bar, and a frame narrower than
    // the label leaves 0 rather than a negative width. The widget starts 10 above the frame's y
    // and is at least 20 high, so a 3 point frame still has room for the whole label.
    barWidth_ = std::max(0.0, frame.width() - kLabelSize.width());
    // The label hangs around the bar's line: its left-middle point at (bar width, 0).
    const int labelTop = int(-kLabelSize.height() / 2);
    setGeometry(QRect(int(frame.x()), int(frame.y()) + labelTop, int(frame.width()),
                      int(std::max(frame.height(), kLabelSize.height()))));
    progressLbl_->move(int(barWidth_), 0);
    update();
}

void FileShowProgressView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Half the label's height less half the bar's 3 points gives 8.5, so the bar is centred 10
    // below the widget's top, which is the y that setFrame was given.
    const double top = kLabelSize.height() / 2 - 1.5;
    const QRectF track(0, top, barWidth_, 3);
    p.fillRect(track, PNHexColor::colorWithHexString(PNColor::c()->pn_cell_line()));
    p.fillRect(QRectF(track.topLeft(), QSizeF(barWidth_ * progress_, 3)),
               PNHexColor::colorWithHexString(PNColor::c()->pn_common()));
}

// ---------------------------------------------------------------------------------------------
// FileShowView

FileShowView::FileShowView(const MessagePtr& message, QWidget* parent) : FileCardBase(parent) {
    setObjectName(QStringLiteral("FileShowView"));
    loadWithFileMessage(message);
}

FileShowView::~FileShowView() {
    // Leaving the view cancels its download; the cancelled download leaves no part behind.
    leaving_ = true;
    if (download_) download_->cancel();
}

// True from the start of a download until downloadFinished clears the pointer or the download
// object is deleted, which empties the QPointer by itself.
bool FileShowView::downloading() const { return !download_.isNull(); }

void FileShowView::setDesktopOpener(std::function<bool(const QUrl&)> opener) {
    std::lock_guard lock(gFileOpenerMutex);
    gFileOpener = std::move(opener);
}

bool FileShowView::isExecutableKind(const QString& fileName) {
    static const QStringList kinds = {
        "desktop", "sh", "bash", "zsh", "csh", "ksh", "fish", "appimage", "run", "bin", "exe", "com", "bat",
        "cmd", "msi", "ps1", "vbs", "js", "jar", "py", "pl", "rb", "php", "elf", "so", "deb", "rpm", "snap",
        "flatpak", "flatpakref", "apk", "dmg", "pkg", "scr", "lnk", "reg", "service", "command", "tool"};
    // Only the last suffix counts, in lower case: "report.pdf.EXE" gives "exe" and is taken for a
    // program. New entries in the list must be lower case and without the dot.
    return kinds.contains(QFileInfo(fileName).suffix().toLower());
}

QString FileShowView::twoLineText(const QString& text, const QFont& font, double width) {
    // Lays the text out as the painter would and counts the lines. Wrapping anywhere is allowed
    // because a file name often has no spaces to break at.
    const auto lineCount = [&](const QString& t) {
        QTextLayout layout(t, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // The width decides how much text this line takes, so it has to be set before the next
            // createLine().
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        return lines;
    };
    if (lineCount(text) <= 2) return text;
    // Keep as much of both ends as two lines hold, with "…" in the middle.
    int lo = 0, hi = int(text.size());
    QString best = QStringLiteral("…");
    // Binary search for the largest number of kept characters that still fits, on the premise that
    // keeping more never needs fewer lines. For "abcdefghij" the first try is keep 5, split into
    // head 3 and tail 2, giving "abc…ij"; if that fits, the search goes on with 6 to 10, otherwise
    // with 0 to 4. When no candidate fits, the bare "…" is returned.
    while (lo <= hi) {
        const int keep = (lo + hi) / 2;
        // Rounded up, so an odd count gives its extra character to the beginning of the name.
        const int head = (keep + 1) / 2;
        const QString candidate = text.left(head) + QStringLiteral("…") + text.right(keep - head);
        if (lineCount(candidate) <= 2) {
            best = candidate;
            lo = keep + 1;
        } else {
            hi = keep - 1;
        }
    }
    return best;
}

QString FileShowView::downloadPath() const {
    // The path depends on the message id as well as the name, so it is the same each time it is
    // asked for one message. Without a message it is empty, which startCardDownload refuses as a
    // destination.
    return fileMessage_ ? PNFileCache::getMessageFilePath(fileMessage_->messageId, fileMessage_->textContent)
                        : QString();
}

void FileShowView::loadWithFileMessage(const MessagePtr& message) {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        // Detached at once, so that the loop at the end, which shows the direct children, meets
        // only the new ones; the deletion itself waits for the event loop.
        child->setParent(nullptr);
        child->deleteLater();
    }
    // The old widgets are on their way out, so every pointer to them is cleared before the early
    // return for a null message. The accessors then answer null instead of a dangling pointer.
    fileIcon_ = nullptr;
    fileNameLbl_ = nullptr;
    extLbl_ = nullptr;
    textLabel_ = nullptr;
    progressView_ = nullptr;
    download_ = nullptr;
    fileMessage_ = message;
    if (!message) return;

    PictureImages::registerImages();
    const QPixmap icon = platform::Images::named(QStringLiteral("icon_file.png"));
    fileIcon_ = new QLabel(this);
    fileIcon_->setObjectName(QStringLiteral("fileIcon"));
    const QSizeF iconSize = icon.deviceIndependentSize() * kFileIconScale;
    fileIcon_->setScaledContents(true);
    fileIcon_->setPixmap(icon);
    fileIcon_->setGeometry(QRect(QPoint(0, 0), iconSize.toSize()));

    // QRect::right() is the last column inside the rectangle, hence the + 1 here and with bottom()
    // below. An icon scaled to 40 wide ends at column 39, so the name starts at 50 and gets 180 -
    // 40 - 10 = 130, which fills the card's width exactly.
    const double nameLeft = fileIcon_->geometry().right() + 1 + kNameGap;
    const double nameWidth = kWidth - iconSize.width() - kNameGap;
    const QFont nameFont = PNFont::fontWithSize(kNameFontSize);
    fileNameLbl_ = fileShowLabel(twoLineText(message->textContent, nameFont, nameWidth), nameFont,
                                 palette().color(QPalette::WindowText), this);
    fileNameLbl_->setObjectName(QStringLiteral("fileNameLbl"));
    fileNameLbl_->setWordWrap(true);
    fileNameLbl_->setGeometry(QRect(int(nameLeft), 0, int(nameWidth), int(kNameHeight)));
    const double nameBottom = kNameHeight;

    const QFont stateFont = PNFont::fontWithSize(kStateFontSize);
    double labelBottom = 0;
    // A file marked downloaded whose file is gone (removed, or kept under an older name) is
    // offered for download again rather than left as a tap that does nothing.
    if (message->fileIsDownloaded && !PNFileCache::existingMessageFile(*message).isEmpty()) {
        auto* glyph = new QLabel(this);
        glyph->setObjectName(QStringLiteral("viewedGlyph"));
        const QImage image = PNIcon::imageWithCodeHexColor(kViewedGlyph, PNColor::c()->pn_common(), kGlyphSize);
        glyph->setPixmap(QPixmap::fromImage(image));
        glyph->setGeometry(QRect(int(nameLeft), int(nameBottom + 2), int(kGlyphSize), int(kGlyphSize)));
        extLbl_ = fileShowLabel(QString::fromUtf8(kViewText), stateFont, kFileStateGrey, this);
        // The glyph covers rows 52 to 67, and the integer center() cuts their middle, 59.5, to 59;
        // the half is added back here. A label 20 high then gets its top at 49.
        const double centreY = glyph->geometry().center().y() + 0.5;
        extLbl_->move(glyph->geometry().right() + 1, int(centreY - extLbl_->height() / 2.0));
        labelBottom = std::max<double>(extLbl_->geometry().bottom() + 1, glyph->geometry().bottom() + 1);
    } else {
        extLbl_ = fileShowLabel(QString::fromUtf8(kDownloadText), stateFont, kFileStateGrey, this);
        extLbl_->move(int(nameLeft), int(nameBottom + 2));
        labelBottom = extLbl_->geometry().bottom() + 1;
    }
    extLbl_->setObjectName(QStringLiteral("extLbl"));

    // The taller of the two columns decides where the caption begins, or where the card ends when
    // there is no caption.
    double bottom = std::max<double>(fileIcon_->geometry().bottom() + 1, labelBottom);
    if (!message->audioText.isEmpty()) {
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("captionLine"));
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        // A translucent line takes on the bubble beneath it: light on the user's own messages,
        // dark on those of others.
        pal.setColor(QPalette::Window, message->isMyMessage ? QColor(255, 255, 255, 120) : QColor(0, 0, 0, 40));
        line->setPalette(pal);
        line->setGeometry(QRect(0, int(bottom + kCaptionGap), int(kWidth), 1));
        textLabel_ = PNEmotionView::emotionLinkViewWithText(message->audioText, PNFont::font().pn_middle(), kWidth, this);
        textLabel_->setObjectName(QStringLiteral("textLabel"));
        // A colour carried by the message wins over the bubble's usual text colour.
        textLabel_->setTextColor(message->description_color.isEmpty()
                                     ? PNStyleImageHelper::bubbleTextColor(message->contentType, message->isMyMessage)
                                     : ShareMethods::descriptionColorByColorString(message->description_color));
        textLabel_->move(0, line->geometry().bottom() + 1 + int(kCaptionGap));
        bottom = textLabel_->geometry().bottom() + 1;
    }
    resize(int(kWidth), int(std::ceil(bottom)));
    // Children added to a parent that is already visible stay hidden until shown, which is the
    // case whenever the card is rebuilt on screen.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->show();
    update();
}

void FileCardBase::mousePressEvent(QMouseEvent* e) {
    // The QWidget default ignores the event, so presses of other buttons go on to the parent. A
    // left press is kept, and so its release arrives here too, even when the pointer has left the
    // card.
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressed_ = true;
    update();
}

void FileCardBase::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(e);
    pressed_ = false;
    update();
    // Comes last, after the pressed state is cleared, because the handler may open a dialog or
    // change the card. A release outside the card only lifts the cover, which lets the user back
    // out of a tap.
    if (rect().contains(e->position().toPoint())) handleButtonClick();
}

void FileCardBase::paintEvent(QPaintEvent*) {
    if (!pressed_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 13));
    p.drawRoundedRect(QRectF(rect()), kButtonRadius, kButtonRadius);
}

void FileShowView::handleButtonClick() {
    // A tap does nothing without a message, while a download runs, or when the message has no file
    // address; the last holds for a file already downloaded too.
    if (!fileMessage_ || download_ || fileMessage_->file_url.isEmpty()) return;
    // The label's text is the state, so it must be compared with the same constant that
    // loadWithFileMessage put there.
    if (extLbl_ && extLbl_->text() == QString::fromUtf8(kDownloadText)) {
        AlertView_Alert* alert = AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"),
                                                                        QStringLiteral("是否下载该文件"));
        if (!alert) return;
        alert->setConfirmHandler([this] { startDownload(); }, this);
        return;
    }
    // Looked up again on each tap, since the file can disappear from the cache after the card was
    // built; the tap then does nothing.
    const QString path = PNFileCache::existingMessageFile(*fileMessage_);
    if (!path.isEmpty()) openDownloadedFile(path, fileMessage_->textContent, this);
}

QPointer<platform::FileDownload> FileShowView::startCardDownload(
    QWidget* card, const CardParts& parts, const QString& url, const QString& destination, FileShowProgressView** bar,
    std::function<void(bool ok, const QString& error)> finished,
    std::function<void(qint64 received, qint64 total)> progressed) {
    platform::FileDownload::Options options;
    options.destination = destination;
    options.maxBytes = kMaxDownloadBytes;
    // Checked before any widget is touched, so a refusal leaves the card as it was and does not
    // write to bar. finished then runs before this function returns.
    if (options.destination.isEmpty() || !PNFileCache::isInsideCache(options.destination)) {
        if (finished) finished(false, QStringLiteral("no place in the file cache"));
        return nullptr;
    }
    if (parts.extLbl) parts.extLbl->hide();
    auto* progress = new FileShowProgressView(card);
    progress->setObjectName(QStringLiteral("progressView"));
    const double left = (parts.extLbl ? parts.extLbl->x() : 0) - 5;
    const double top = (parts.fileIcon ? parts.fileIcon->geometry().bottom() + 1 : 0) - 5;
    // Parts may be null: a missing label or icon counts as position 0, and a missing name label
    // falls back to the card's width.
    progress->setFrame(QRectF(left, top, parts.fileNameLbl ? parts.fileNameLbl->width() : parts.width, 3));
    progress->show();
    if (bar) *bar = progress;
    // The card can be rebuilt or deleted while bytes still arrive, so the handler holds a QPointer
    // and skips a bar that is gone.
    QPointer<FileShowProgressView> shown(progress);
    return platform::FileDownload::start(
        QUrl(url), options, std::move(finished),
        [shown, progressed = std::move(progressed)](qint64 received, qint64 total) {
            // While the total is unknown the bar stays where it is and progressed gets 0 as the
            // size. With 257 of 1000 bytes the fraction is 0.257 and the label reads 25%.
            if (shown && total > 0) shown->setProgress(float(double(received) / double(total)), false);
            if (progressed) progressed(received, std::max<qint64>(total, 0));
        });
}

void FileShowView::startDownload() {
    // Tested again because time passes between the tap and the confirmation, and another download
    // may have begun or the message may have been taken away.
    if (!fileMessage_ || download_) return;
    download_ = startCardDownload(
        this, {extLbl_, fileIcon_, fileNameLbl_, kWidth}, fileMessage_->file_url, downloadPath(), &progressView_,
        platform::guard(this, [this](bool ok, const QString& error) {
            if (!leaving_) downloadFinished(ok, error);
        }),
        platform::guard(this, [this](qint64 received, qint64 total) {
            emit downloadProgressed(received, total);
        }));
}

void FileShowView::downloadFinished(bool ok, const QString& error) {
    // Cleared first, so that slots of downloadEnded and taps on the rebuilt card no longer see a
    // running download.
    download_ = nullptr;
    // This copy keeps the message alive through the rebuild, the notifications and the signal,
    // whatever they do to fileMessage_.
    const MessagePtr message = fileMessage_;
    if (!message) return;
    if (ok) qCInfo(lcFileBubble) << "File downloaded to:" << downloadPath();
    if (!ok) {
        // Nothing of the file is kept; the view offers the download again and says why.
        qCWarning(lcFileBubble) << "下载失败!" << error;
        loadWithFileMessage(message);
        AlertView_Alert::alertWithTitle(QString(), QString::fromUtf8(kDownloadFailedText));
        emit downloadEnded(false);
        return;
    }
    // Set before the rebuild, which reads it to choose between the view and the download text.
    message->fileIsDownloaded = true;
    loadWithFileMessage(message);
    // An announcement only asks for a refresh of its list; for other messages the mark is also
    // stored and the message itself travels with the notification.
    if (message->communicateType == Message::kCommunicateAnnouncement) {
        PNNotificationCenter::postNotificationInMainName(QString::fromLatin1(kAnnouncementRefresh));
    } else {
        // The file is on disk and shown; without the mark the bubble offers the download again.
        if (!message->setMsgFileIsDownload(true)) qCWarning(lcFileBubble) << "download mark not stored";
        PNNotificationCenter::postNotificationInMainName(QStringLiteral("postMyRefreshMessageToCell"),
                                                         QVariant::fromValue(message));
    }
    emit downloadEnded(true);
}

void FileShowView::openDownloadedFile(const QString& path, const QString& name, QWidget* from) {
    // Tested before the content checks, because a script is plain text and would otherwise open in
    // the text viewer. Both names are tested, as the sender's name and the cached path may end
    // differently.
    if (isExecutableKind(name) || isExecutableKind(path)) {
        // A program from someone else is never started from here: show where it is.
        fileShowOpenOnDesktop(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        return;
    }
    if (PNFileCache::isPicturePath(path)) {
        const QImage picture = Photo::readImage(path);
        // A file that has a picture's path but cannot be decoded falls through to the text test
        // and then to the question about another application.
        if (!picture.isNull()) {
            PicturePreviewView::showLocalPicture(picture, from, path);
            return;
        }
    }
    if (fileShowIsText(path)) {
        fileShowTextViewer(path, name);
        return;
    }
    AlertView_Alert* alert = AlertView_Alert::alertYesAndNoWithTitle(QStringLiteral("温馨提示"),
                                                                    QStringLiteral("是否用其他应用打开该文件"));
    if (!alert) return;
    // path is captured by value, since the confirmation comes after this function has returned and
    // its argument may be gone.
    alert->setConfirmHandler([path] { fileShowOpenOnDesktop(QUrl::fromLocalFile(path)); });
}
