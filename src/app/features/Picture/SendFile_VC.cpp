/*
 * Shows a chosen file's details above a colour input bar and, on send, hands the path of the file
 * to a callback. Loading the view fills the file record from disk, and the details are laid out
 * from that record. Sending judges the record's size, puts the description and colour into the
 * shared GetData, makes sure a picked asset has a copy in the file cache, and then calls back. The
 * file data and preset text must therefore be set before the view loads.
 */
#include "features/Picture/SendFile_VC.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QLabel>

#include "foundation/PNUserDefaults.h"
#include "uikit/PNViewHideKeyboard_Internal.h"
#include "client/GetData/GetData.h"
#include "features/InputBar/UIChatToolbarVariants.h"
#include "client/PNFileCache/Photo.h"
#include "features/Picture/PictureImages.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFont.h"
#include "ui/Images.h"

namespace {

constexpr double kDetailIconTop = 40;
constexpr double kDetailLeftRatio = 0.08;
constexpr double kDetailTopRatio = 0.36;
constexpr double kDetailValueIndent = 80;
constexpr double kDetailRowGap = 33;

// With a maxWidth the label is as wide as its text plus 2, up to that limit, and wraps beyond it:
// for a limit of 278, a 60 pixel text gets 62 and a 500 pixel text gets 278 and more lines. With 0
// it takes its natural size on one line.
QLabel* sendFileLabel(const QString& text, QWidget* parent, double maxWidth = 0) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::fontWithSize(SendFile_VC::kLabelFontSize));
    label->setText(text);
    if (maxWidth > 0) {
        label->setWordWrap(true);
        label->setFixedWidth(int(std::min<double>(maxWidth, label->fontMetrics().horizontalAdvance(text) + 2)));
        label->setFixedHeight(label->heightForWidth(label->width()));
    } else {
        label->adjustSize();
    }
    label->show();
    return label;
}

}  // namespace

SendFile_VC::SendFile_VC(QObject* parent) : BaseViewController(parent) {}

SendFile_VC::~SendFile_VC() = default;

// Before the view loads there is no bar, so the preset text answers.
QString SendFile_VC::text() const { return toolbar_ ? toolbar_->text() : text_; }

// Read from the defaults on each call, so a changed limit holds from the next check on.
float SendFile_VC::maxSizeMb() {
    return PNUserDefaults::floatForKey(QString::fromLatin1(kMaxSizeKey), kDefaultMaxSizeMb);
}

void SendFile_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(QStringLiteral("上传文件"));
    attachLeftBackButton();
    contentView_ = new QWidget(view());
    contentView_->setObjectName(QStringLiteral("contentView"));
    contentView_->setGeometry(viewFrame().toRect());
    contentView_->show();
    // Without a regular file on disk no detail labels are made, and nameLbl_, sizeLbl_ and
    // timeLbl_ stay null.
    if (completeFromDisk(fileData_)) layoutDetails();

    // Made after contentView_, which shares its parent, so the bar stacks above it.
    toolbar_ = new UIColorChatToolBar(view());
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setDelegate(this);
    toolbar_->resize(int(viewWidth()), toolbar_->height());
    toolbar_->setBottomY(viewHeight());
    toolbar_->setText(text_);
    toolbar_->textView()->setPlaceholder(QStringLiteral("请输入文件描述"));
    toolbar_->show();
    PNView::addHideKeyboardWhenTouchIn(view(), toolbar_->textView());
}

void SendFile_VC::layoutDetails() {
    const double W = contentView_->width(), H = contentView_->height();
    PictureImages::registerImages();
    auto* icon = new QLabel(contentView_);
    icon->setObjectName(QStringLiteral("fileIcon"));
    const QPixmap pm = platform::Images::named(QStringLiteral("icon_file.png"));
    icon->setPixmap(pm);
    const QSizeF iconSize = pm.deviceIndependentSize();
    icon->setGeometry(QRectF(W / 2 - iconSize.width() / 2, kDetailIconTop, iconSize.width(), iconSize.height()).toRect());
    icon->show();

    const double left = kDetailLeftRatio * W;
    // For a W of 400 the titles start at 32, the values at 112, and a value may be 278 wide, which
    // leaves 10 at the right edge.
    const double valueLeft = left + kDetailValueIndent;
    const double valueWidth = W - valueLeft - 10;
    QLabel* nameTitle = sendFileLabel(QStringLiteral("文件名:"), contentView_);
    nameTitle->move(int(left), int(kDetailTopRatio * H));
    nameLbl_ = sendFileLabel(fileData_.fileName, contentView_, valueWidth);
    nameLbl_->setObjectName(QStringLiteral("nameLbl"));
    nameLbl_->move(int(valueLeft), nameTitle->y());
    QLabel* sizeTitle = sendFileLabel(QStringLiteral("大小:"), contentView_);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a title at y 200 with
    // height 20 has bottom 219, and the next title goes to 253.
    sizeTitle->move(int(left), nameTitle->geometry().bottom() + 1 + int(kDetailRowGap));
    sizeLbl_ = sendFileLabel(fileData_.fileSizeStr(), contentView_, valueWidth);
    sizeLbl_->setObjectName(QStringLiteral("sizeLbl"));
    sizeLbl_->move(int(valueLeft), sizeTitle->y());
    QLabel* timeTitle = sendFileLabel(QStringLiteral("时间:"), contentView_);
    timeTitle->move(int(left), sizeTitle->geometry().bottom() + 1 + int(kDetailRowGap));
    timeLbl_ = sendFileLabel(fileData_.fileTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")), contentView_, valueWidth);
    timeLbl_->setObjectName(QStringLiteral("timeLbl"));
    timeLbl_->move(int(valueLeft), timeTitle->y());
}

void SendFile_VC::chatToolbarDidClickedType(UIChatToolbarBase*, int type) {
    if (type == UIChatToolbarButtonSend) send();
}

void SendFile_VC::send() {
    const QString refusal = sizeRefusal(fileData_);
    if (!refusal.isEmpty()) {
        AlertView_Alert::alertWithTitle(QString(), refusal);
        return;
    }
    // The callback receives nothing but the path, so the description and colour have to be in
    // GetData before it runs.
    GetData::data().setAudioOrPictureText(text());
    GetData::data().setAudioOrPictureColor(toolbar_ ? toolbar_->textColor() : QString());
    const QString path = copyIntoCache(fileData_);
    if (path.isEmpty()) return;
    if (callback_) callback_(path);
}

QString SendFile_VC::sizeRefusal(const PNFileData& file) {
    // The comparison is strict: a file of exactly the limit may go.
    const float limit = maxSizeMb();
    // Judged by the size the file system reports, before anything is read.
    if (file.fileSizeToMB() > double(limit)) return QString::asprintf("文件不能超过%fMB", double(limit));
    return {};
}

bool SendFile_VC::completeFromDisk(PNFileData& file) {
    // The size and time come from the file itself; nothing of it is read here.
    const QString path = file.assetUrl.isValid() ? file.assetUrl.toLocalFile() : file.fileUrl.toLocalFile();
    // A URL that is not a local file gives an empty path, which fails isFile() just as a directory
    // or a missing file does; the record is then left untouched.
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    // A file without an asset URL keeps the name its caller gave it.
    if (file.assetUrl.isValid()) file.fileName = info.fileName();
    file.fileSize = info.size();
    // Some file systems record no creation time; birthTime() is then invalid and the modification
    // time stands in.
    const QDateTime born = info.birthTime();
    file.fileTime = born.isValid() ? born : info.lastModified();
    return true;
}

QString SendFile_VC::copyIntoCache(PNFileData& file) {
    // No asset URL means nothing to copy: the path already in the record is the answer.
    if (!file.assetUrl.isValid()) return file.filePath;
    const QString source = file.assetUrl.toLocalFile();
    QByteArray bytes;
    QFile in(source);
    // The bytes are taken as they are only while the file still has the size the record holds, the
    // one the limit was checked against.
    if (in.open(QIODevice::ReadOnly) && in.size() == file.fileSize) bytes = in.readAll();
    if (bytes.isEmpty()) {
        // Reached when the file could not be opened, was empty or had changed size: the picture is
        // decoded and encoded again as JPEG, and a source that does not decode ends in an empty
        // path.
        const QImage picture = Photo::readImage(source);
        if (picture.isNull()) return {};
        bytes = platform::Images::jpegData(picture, 1.0);
    }
    if (!PNFileCache::createFileByName(file.fileName, bytes)) return {};
    // Written back to the record too, so fileData() carries the cached path after a send.
    file.filePath = PNFileCache::getFilePath(file.fileName);
    return file.filePath;
}
