/*
 * Shows the chosen file as a card and publishes it by path. The file data must be set before the
 * view loads, because the card is built once at that point, and only if the data can be completed
 * from disk. Publishing runs through a size check, a copy step that yields the path, and then the
 * base class; a refusal or an empty path ends it before the base is reached.
 */
#include "Annment_NewFile_VC.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

#include "Announce_SettingView.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Announcement/Logic/AnnmentSubmitData.h"
#include "features/Picture/PictureImages.h"
#include "features/Picture/SendFile_VC.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/PNFont.h"
#include "ui/Images.h"
#include "ui/Window.h"

namespace {

// The card's icon: a white rounded box with a thin border and the file picture at 90 %.
class FileIconBox : public QWidget {
public:
    FileIconBox(QPixmap icon, QColor border, QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)), border_(std::move(border)) {}

protected:
    // The rectangle is inset by 0.75, half the 1.5 pen, so the whole border falls inside the
    // widget instead of being clipped at its edge.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(border_, 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
        // The target size is in logical units and the source rectangle in pixels: a 120-pixel icon
        // at ratio 2 counts as 60 and is drawn 54 wide, centred.
        const QSizeF size = icon_.deviceIndependentSize() * 0.9;
        p.drawPixmap(QRectF(QPointF(width() / 2.0 - size.width() / 2, height() / 2.0 - size.height() / 2), size),
                     icon_, QRectF(icon_.rect()));
    }

private:
    QPixmap icon_;
    QColor border_;
};

// With no maxWidth the label shrinks to its text, as the row titles do; with one it wraps at that
// width and grows in height.
QLabel* fileCardLabel(const QString& text, QWidget* parent, double maxWidth = 0) {
    auto* label = new QLabel(parent);
    // A file name may contain characters that look like markup; plain text shows them as they are.
    label->setTextFormat(Qt::PlainText);
    label->setFont(PNFont::font().pn_middle());
    label->setText(text);
    if (maxWidth > 0) {
        label->setWordWrap(true);
        label->setFixedWidth(int(maxWidth));
        // The height depends on the font, the text and the width, so all three are set first.
        label->setFixedHeight(label->heightForWidth(label->width()));
    } else {
        label->adjustSize();
    }
    label->show();
    return label;
}

}  // namespace

void Annment_NewFile_VC::viewDidLoad() {
    Annment_New_VC::viewDidLoad();
    setTitle(QString::fromUtf8(kTitle));
    contentView_ = new QWidget(view());
    contentView_->setGeometry(viewFrame().toRect());
    contentView_->show();
    // Covers the full view, so it is lowered to keep the settings row and the input bar in front.
    contentView_->lower();
    if (SendFile_VC::completeFromDisk(fileData_)) _loadViewWithFileData();
}

void Annment_NewFile_VC::_loadViewWithFileData() {
    // Direct children are enough, since each takes its own children with it. The label pointers
    // dangle until they are reassigned below.
    for (QWidget* child : contentView_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    const double w = viewWidth();
    const QRect screen = platform::ScreenMetrics::bounds();
    // Strictly below 568: a 480-point screen gets gaps of 10 and an 86 box, while 568 already gets
    // 30 and 110.
    const bool shortPhone = std::max(screen.width(), screen.height()) < 568;
    const double d = shortPhone ? 10 : 30;
    const double b = shortPhone ? 86 : 110;

    PictureImages::registerImages();
    auto* box = new FileIconBox(platform::Images::named(QStringLiteral("icon_file.png")),
                                PNString::color(PNColor::c()->pn_cell_line()), contentView_);
    box->setObjectName(QStringLiteral("fileIcon"));
    box->setGeometry(QRectF(w / 2 - b / 2, minSettingHeight() + 10, b, b).toRect());
    box->show();

    const double left = 0.08 * w;
    // For a width of 320, titles start at 25, values at 105, and values wrap at 204, leaving about
    // 10 free on the right.
    const double valueLeft = left + 80;
    const double valueWidth = w - valueLeft - 10;
    QLabel* nameTitle = fileCardLabel(QStringLiteral("文件名:"), contentView_);
    nameTitle->move(int(left), int(box->geometry().bottom() + 1 + d));
    nameLbl_ = fileCardLabel(fileData_.fileName, contentView_, valueWidth);
    nameLbl_->move(int(valueLeft), nameTitle->y());
    QLabel* sizeTitle = fileCardLabel(QStringLiteral("大小:"), contentView_);
    sizeTitle->move(int(left), int(nameTitle->geometry().bottom() + 1 + d));
    sizeLbl_ = fileCardLabel(fileData_.fileSizeStr(), contentView_, valueWidth);
    sizeLbl_->move(int(valueLeft), sizeTitle->y());
    QLabel* timeTitle = fileCardLabel(QStringLiteral("时间:"), contentView_);
    timeTitle->move(int(left), int(sizeTitle->geometry().bottom() + 1 + d));
    timeLbl_ = fileCardLabel(fileData_.fileTime.toString(QStringLiteral("yyyy-MM-dd HH:mm")), contentView_, valueWidth);
    timeLbl_->move(int(valueLeft), timeTitle->y());
}

void Annment_NewFile_VC::handleSubmit() {
    const QString refusal = SendFile_VC::sizeRefusal(fileData_);
    if (!refusal.isEmpty()) {
        AlertView_Alert::alertWithTitle(QString(), refusal);
        return;
    }
    const QString path = SendFile_VC::copyIntoCache(fileData_);
    if (path.isEmpty()) return;  // the user may tap "发布" again
    didSaveFileWithFilePath(path);
}

// The path has to be in the submit data before the base runs, since the base publishes from it.
void Annment_NewFile_VC::didSaveFileWithFilePath(const QString& path) {
    submitData().annResourceName = path;
    Annment_New_VC::handleSubmit();
}
