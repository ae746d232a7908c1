/*
 * Runs an export as soon as the view loads, shows its progress and then offers the file for
 * opening or passing on. setExport has to come before viewDidLoad, which reads the title, the
 * failure text and the run function; without a run function the comments of annModel's
 * announcement are exported. Both buttons stay disabled until exportFinished has the file's path,
 * which the open and share actions work from.
 */
#include "AnnmentCommentExport_VC.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include "foundation/Guard.h"
#include "foundation/PNColor.h"
#include "foundation/PNStringExtension.h"
#include "features/Picture/PictureImages.h"
#include "foundation/RtData.h"
#include "Logic/AnnouncementCommentLogic.h"
#include "uikit/AlertView_Choose.h"
#include "ui/FilePicker.h"
#include "uikit/PNFont.h"
#include "uikit/UICommonButton.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"
#include "ui/Images.h"

namespace {

constexpr int kFileBoxSide = 120;
// Shared by all screens of this kind; while it is empty, links go to QDesktopServices.
std::function<bool(const QUrl&)> gExportOpener;

bool openOnDesktop(const QUrl& url) {
    return gExportOpener ? gExportOpener(url) : QDesktopServices::openUrl(url);
}

// What the desktop opens in its spreadsheet program; anything else shows its folder.
bool isSpreadsheet(const QString& path) {
    // Lower-casing lets "Report.XLSX" match. Only the part after the last dot counts, so
    // "a.csv.zip" is no spreadsheet.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QStringLiteral("xlsx") || suffix == QStringLiteral("xls") || suffix == QStringLiteral("csv");
}

}  // namespace

AnnmentCommentExport_VC::AnnmentCommentExport_VC(QObject* parent) : BaseViewController(parent) {}

// Passing an empty function brings the system's opener back.
void AnnmentCommentExport_VC::setDesktopOpener(std::function<bool(const QUrl&)> opener) {
    gExportOpener = std::move(opener);
}

void AnnmentCommentExport_VC::setExport(const QString& title, const QString& failedText, ExportRun run) {
    title_ = title;
    failedText_ = failedText;
    run_ = std::move(run);
}

void AnnmentCommentExport_VC::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle(title_);
    attachLeftBackButton();
    const double w = viewWidth(), h = viewHeight();
    fileBox_ = new QWidget(view());
    fileBox_->setObjectName(QStringLiteral("fileBox"));
    fileBox_->setAttribute(Qt::WA_StyledBackground, true);
    // The #fileBox selector keeps the border and background to the box; without a selector they
    // would also apply to the label inside it.
    fileBox_->setStyleSheet(QStringLiteral("#fileBox { background-color: white; border-radius: 8px; border: 1.5px solid %1; }")
                                .arg(PNString::color(PNColor::c()->pn_cell_line()).name()));
    fileBox_->setGeometry(int((w - kFileBoxSide) / 2), 60, kFileBoxSide, kFileBoxSide);
    auto* icon = new QLabel(fileBox_);
    PictureImages::registerImages();
    icon->setPixmap(platform::Images::named(QStringLiteral("icon_file.png")));
    icon->adjustSize();
    icon->move((kFileBoxSide - icon->width()) / 2, (kFileBoxSide - icon->height()) / 2);
    fileBox_->show();

    progressView_ = new QProgressBar(view());
    progressView_->setRange(0, 1000);
    progressView_->setTextVisible(false);
    progressView_->setGeometry(fileBox_->geometry());
    // The bar has the same geometry as the box and lies over it, so mouse events are let through.
    progressView_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    progressView_->hide();

    openBtn_ = UICommonButton::buildCommonButtonWithTitle(kOpen);
    openBtn_->setParent(view());
    // Both buttons are placed up from the bottom edge. With buttons 44 high, this one ends 140
    // above the edge and the share button starts 124 above it, which leaves a gap of 16.
    openBtn_->move(int((w - openBtn_->width()) / 2), int(h - 140 - openBtn_->height()));
    openBtn_->setEnabled(false);
    openBtn_->show();
    shareBtn_ = UICommonButton::buildWhiteButtonWithTitle(kShare);
    shareBtn_->setParent(view());
    shareBtn_->move(int((w - shareBtn_->width()) / 2), int(h - 80 - shareBtn_->height()));
    shareBtn_->setEnabled(false);
    shareBtn_->show();
    openBtn_->onTouchUpInside([this] { _handleOpenAction(); });
    shareBtn_->onTouchUpInside([this] { _handleShareAction(); });

    // Shown while the export runs, over the box.
    progressView_->show();
    // This part touches the screen's widgets, so it is guarded by the screen's lifetime. The outer
    // callback below captures no pointer to the screen, only this guarded one and a copy of the
    // failure text.
    const auto finished = platform::guard(this, [this](const RtData& result) {
        exportFinished(result.status(), result.data().toString());
    });
    ExportCallback done = [finished, failed = failedText_](const RtData& result) {
        // A late failure still tells the user, whatever screen is on top.
        if (!result.status()) UINotify::notifyBottomWithText(failed);
        finished(result);
    };
    ExportProgress progress = platform::guard(this, [this](double fraction) {
        // The fraction is scaled to the bar's range of 0 to 1000, so 0.25 sets 250.
        if (progressView_) progressView_->setValue(int(fraction * 1000));
    });
    // Started last, when the widgets and callbacks exist and the bar is showing, so an export that
    // ends before this call returns still leaves the screen in its final state.
    if (run_)
        run_(std::move(done), std::move(progress));
    else
        AnnouncementCommentLogic::exportAnnouncementCommentByAnnounceId(annModel.org_notice_board_id, std::move(done),
                                                                        std::move(progress));
}

// A failure only hides the bar: the buttons stay disabled and filePath_ is left as it was. On
// success the bar is filled and stays visible.
void AnnmentCommentExport_VC::exportFinished(bool ok, const QString& path) {
    if (!ok) {
        progressView_->hide();
        return;
    }
    progressView_->setValue(progressView_->maximum());
    openBtn_->setEnabled(true);
    shareBtn_->setEnabled(true);
    filePath_ = path;
    // The label is made on the first success and reused after that.
    if (!fileNameLbl_) fileNameLbl_ = new QLabel(view());
    // Plain text keeps a file name containing markup characters from being read as rich text.
    fileNameLbl_->setTextFormat(Qt::PlainText);
    fileNameLbl_->setFont(PNFont::font().pn_middle());
    fileNameLbl_->setText(QFileInfo(path).fileName());
    fileNameLbl_->adjustSize();
    // QRect's bottom() is one less than top plus height, hence the extra 1: the box at 60 with a
    // height of 120 has bottom() 179, which puts the label at 200, 20 below the box.
    fileNameLbl_->move((int(viewWidth()) - fileNameLbl_->width()) / 2, fileBox_->geometry().bottom() + 1 + 20);
    fileNameLbl_->show();
}

// The file is looked up again at each press, since it may have been moved or deleted after the
// export; the press then does nothing.
void AnnmentCommentExport_VC::_handleOpenAction() {
    const QFileInfo file(filePath_);
    if (filePath_.isEmpty() || !file.isFile()) return;
    // For "/tmp/a.zip" the folder "/tmp" is opened, while "/tmp/a.xlsx" is opened itself.
    const QString target = isSpreadsheet(filePath_) ? file.absoluteFilePath() : file.absolutePath();
    if (openOnDesktop(QUrl::fromLocalFile(target))) return;
    // Nothing here opens it: say so, and offer a copy where the user wants it.
    // The copy is saved even when this screen has gone meanwhile: the dialog then has no parent.
    AlertView_Choose::alertWithTitle(kNoProgramText,
                                     {{kSaveAs,
                                       [parent = QPointer<QWidget>(view()), path = filePath_] {
                                           platform::ShareSheet::Item copy;
                                           copy.filePath = path;
                                           platform::ShareSheet::saveAs(parent, copy, {});
                                       }}},
                                     nullptr);
}

// Offers three ways to pass the file on. Each action holds its own copy of the path, so it does
// not depend on this screen's fields when the user chooses.
void AnnmentCommentExport_VC::_handleShareAction() {
    if (filePath_.isEmpty()) {
        UINotify::notifyCenterWithText(kNoFileText);
        return;
    }
    // Passing a file on, on the desktop: a copy where the user wants it, its folder, or its path.
    const QString path = filePath_;
    // Saved even when this screen has gone meanwhile: the dialog then has no parent.
    const auto saveCopy = [parent = QPointer<QWidget>(view()), path] {
        platform::ShareSheet::Item file;
        file.filePath = path;
        platform::ShareSheet::saveAs(parent, file, {});
    };
    // Goes through openOnDesktop, so an opener set with setDesktopOpener applies here too. The
    // result is ignored: no alert follows when the folder cannot be opened.
    const auto showInFolder = [path] {
        openOnDesktop(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    };
    // Fills the item's text, not its filePath, so what is copied is the path as text and not the
    // file.
    const auto copyPath = [path] {
        platform::ShareSheet::Item file;
        file.text = path;
        platform::ShareSheet::copyToClipboard(file);
    };
    AlertView_Choose::alertWithTitle(
        kShare, {{kSaveCopy, saveCopy}, {kShowInFolder, showInFolder}, {kCopyPath, copyPath}},
        nullptr);
}
