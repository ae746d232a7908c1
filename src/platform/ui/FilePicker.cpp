/*
 * Each picker wraps its dialog in a closure and gives it to ask(), which posts a job that uses
 * either that closure or an answer queued beforehand, then runs the callback. An empty path is the
 * one sign of failure: cancelling, a refused dialog and a file that is not an image all look alike
 * to the caller. The queued answer and the permission flag are process-wide. ShareSheet saves
 * through pickSaveLocation(), so a queued answer serves it too.
 */
#include "FilePicker.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>
#include <QtGui/QScreen>
#include <QtCore/QDir>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>

#include <algorithm>

#include "foundation/Dispatch.h"
#include "foundation/Paths.h"

namespace platform {

namespace {
bool& dialogsAllowed() {
    static bool allowed = true;
    return allowed;
}

// No value means nothing is queued, while a queued empty string means a cancelled dialog; the two
// must stay distinct.
std::optional<QString>& nextChoice() {
    static std::optional<QString> c;
    return c;
}

// A file dialog of our own (not the desktop's native one, which cannot be placed): a window of
// its own at no less than its natural size, centred over the app's window and kept whole on
// the screen, so the phone-sized window never squeezes or clips it.
QString runFileDialog(QWidget* parent, const QString& title, const QString& filter, const QString& saveName,
                      const QString& startPath = QString()) {
    QWidget* app = parent ? parent->window() : nullptr;
    QFileDialog dialog(app, title, QString(), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowFlag(Qt::Window);
    // The user's home folder unless a place is given; never the program's working folder.
    dialog.setDirectory(QDir::homePath());
    // A null name, not merely an empty one, selects open mode, which is why the open pickers pass
    // QString() here.
    if (!saveName.isNull()) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectFile(saveName);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        const QFileInfo start(startPath);
        // A start path that does not exist leaves the home folder in place. A file such as
        // /a/b.pdf opens /a with b.pdf selected.
        if (!startPath.isEmpty() && start.isDir()) {
            dialog.setDirectory(start.absoluteFilePath());
        } else if (!startPath.isEmpty() && start.exists()) {
            dialog.setDirectory(start.absolutePath());
            dialog.selectFile(start.fileName());
        }
    }
    QScreen* screen = app && app->screen() ? app->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    dialog.setGeometry(FilePicker::dialogGeometry(app ? app->frameGeometry() : QRect(), dialog.sizeHint(), available));
    // exec() runs its own event loop, so this call returns only once the dialog is closed.
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// Runs the dialog (or the queued answer) and hands the result over on a later turn of the
// main loop, as the platform's pickers do.
void ask(QWidget* parent, std::function<QString(QWidget*)> dialog, FilePicker::Callback done,
         std::optional<QString> queued) {
    // The parent may be destroyed before the posted job runs; the dialog then gets null and opens
    // without an owner, centred on the screen.
    QPointer<QWidget> p(parent);
    runOnMain([p, dialog = std::move(dialog), done = std::move(done), queued]() {
        if (!queued && !dialogsAllowed()) qWarning("file dialog asked for with no answer queued: cancelled");
        // A queued answer wins even where dialogs are off. The flag is read when the job runs,
        // whereas the queued answer was taken when the picker was called.
        const QString path = queued ? *queued : dialogsAllowed() ? dialog(p) : QString();
        if (done) done(path);
    });
}
}  // namespace

QRect FilePicker::dialogGeometry(const QRect& app, const QSize& sizeHint, const QRect& available) {
    // The screen bound comes last, so it beats the minimum: a 500x300 hint grows to 720x480, then
    // shrinks to 600x400 on a screen of that size.
    const QSize size = sizeHint.expandedTo(kDialogMinimumSize).boundedTo(available.size());
    const QRect over = app.isValid() ? app : available;
    const int left = over.x() + (over.width() - size.width()) / 2;
    const int top = over.y() + (over.height() - size.height()) / 2;
    // The bound above keeps each upper limit at or over its lower one, as std::clamp requires.
    // With an app at x 1700, 390 wide, a 720 wide dialog would start at 1535; on a screen 1920
    // wide starting at 0 it is moved to 1200.
    return QRect(std::clamp(left, available.left(), available.x() + available.width() - size.width()),
                 std::clamp(top, available.top(), available.y() + available.height() - size.height()),
                 size.width(), size.height());
}

void FilePicker::setNextChoice(const QString& path) { nextChoice() = path; }
void FilePicker::clearNextChoice() { nextChoice().reset(); }
void FilePicker::setDialogsAllowed(bool allowed) { dialogsAllowed() = allowed; }

// Empties the slot as it reads it, so one queued answer serves one picker call.
std::optional<QString> FilePicker::takeChoice() {
    auto c = nextChoice();
    nextChoice().reset();
    return c;
}

// The image check sits in the callback rather than in the dialog, so it covers queued answers as
// well: a queued path to a text file arrives as an empty path.
void FilePicker::pickImage(QWidget* parent, Callback done) {
    ask(parent,
        [](QWidget* p) {
            return runFileDialog(p, QStringLiteral("选择图片"), QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp)"),
                                 QString());
        },
        [done = std::move(done)](const QString& path) {
            // Only a file that really is an image reaches the caller.
            const bool ok = !path.isEmpty() && !QImageReader(path).format().isEmpty();
            if (done) done(ok ? path : QString());
        },
        takeChoice());
}

void FilePicker::pickDocument(QWidget* parent, const QString& filters, Callback done) {
    pickDocument(parent, filters, QString(), std::move(done));
}

void FilePicker::pickDocument(QWidget* parent, const QString& filters, const QString& startPath, Callback done) {
    ask(parent,
        [filters, startPath](QWidget* p) {
            // With no filters the dialog gets no name filter at all. The null string before
            // startPath is the save name, which keeps this an open dialog.
            return runFileDialog(p, QStringLiteral("选择文件"),
                                 filters.isEmpty() ? QString() : QStringLiteral("Files (%1)").arg(filters), QString(),
                                 startPath);
        },
        std::move(done), takeChoice());
}

void FilePicker::pickSaveLocation(QWidget* parent, const QString& suggestedName, Callback done) {
    const QString name = Paths::safeFileName(suggestedName);
    ask(parent, [name](QWidget* p) { return runFileDialog(p, QStringLiteral("存储到文件"), QString(), name); },
        std::move(done), takeChoice());
}

// One clipboard entry can carry text, a file URL and an image together, leaving the pasting
// program to pick the form it understands.
bool ShareSheet::copyToClipboard(const Item& item) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    auto* mime = new QMimeData();
    bool any = false;
    if (!item.text.isEmpty()) {
        mime->setText(item.text);
        any = true;
    }
    if (!item.filePath.isEmpty() && QFileInfo::exists(item.filePath)) {
        mime->setUrls({QUrl::fromLocalFile(item.filePath)});
        // The path is offered as text only when the item has none, since it would otherwise
        // replace the caller's text.
        if (item.text.isEmpty()) mime->setText(item.filePath);
        any = true;
    }
    if (!item.image.isNull()) {
        mime->setImageData(item.image);
        any = true;
    }
    if (!any) {
        // The clipboard takes ownership in setMimeData(), so the data is deleted here only because
        // it is never handed over.
        delete mime;
        return false;
    }
    cb->setMimeData(mime);
    return true;
}

void ShareSheet::saveAs(QWidget* parent, const Item& item, std::function<void(bool)> done) {
    // File, then image, then text: the callback below tests in the same order, so the suggested
    // name matches what is written.
    QString suggested = !item.filePath.isEmpty() ? QFileInfo(item.filePath).fileName()
                        : !item.image.isNull()   ? QStringLiteral("image.png")
                                                 : QStringLiteral("text.txt");
    FilePicker::pickSaveLocation(parent, suggested, [item, done = std::move(done)](const QString& path) {
        bool ok = false;
        if (!path.isEmpty()) {
            if (!item.filePath.isEmpty()) {
                QFile::remove(path);
                ok = QFile::copy(item.filePath, path);
            } else if (!item.image.isNull()) {
                ok = item.image.save(path, "PNG");
            } else {
                QFile f(path);
                // Empty text writes 0 bytes and still counts as success; a failed write returns
                // -1.
                ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(item.text.toUtf8()) >= 0;
            }
        }
        if (done) done(ok);
    });
}

// Returns as soon as the menu is up. The actions hold their own copies of the item and callback,
// and closing the menu without a choice never calls `done`.
void ShareSheet::show(QWidget* parent, const Item& item, std::function<void(Action, bool)> done) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("复制"), [item, done] {
        const bool ok = copyToClipboard(item);
        if (done) done(Action::CopyToClipboard, ok);
    });
    QPointer<QWidget> p(parent);
    menu->addAction(QStringLiteral("存储到文件"), [p, item, done] {
        saveAs(p, item, [done](bool ok) {
            if (done) done(Action::SaveAs, ok);
        });
    });
    menu->popup(QCursor::pos());
}

}  // namespace platform
