#pragma once
// Choosing files and handing content on, through the desktop's file dialogs:
//  - pickImage / pickDocument stand in for the photo library and the document picker;
//  - ShareSheet stands in for the system share sheet: copy to the clipboard, or save as.
// Results arrive through a callback (an empty path when the user cancelled). Tests queue the
// answer the dialog would give with setNextChoice(); the dialog is then not shown.
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QRect>
#include <QtGui/QImage>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

class FilePicker {
public:
    using Callback = std::function<void(const QString& path)>;

    // Image files (png, jpg, jpeg, gif, bmp). The callback also runs when the file is not a
    // readable image, with an empty path.
    static void pickImage(QWidget* parent, Callback done);
    // Any file, or those matching `filters` ("*.pdf *.doc").
    static void pickDocument(QWidget* parent, const QString& filters, Callback done);
    // The same, opening on `startPath` (a file is offered as the choice, a folder is shown).
    static void pickDocument(QWidget* parent, const QString& filters, const QString& startPath, Callback done);
    // A path to save to, suggested by `suggestedName` (reduced to a safe base name).
    static void pickSaveLocation(QWidget* parent, const QString& suggestedName, Callback done);

    // Where a file dialog opens: at least kDialogMinimumSize (or its own larger size hint),
    // centred over the app's window (or the screen), and whole inside the available screen area.
    static constexpr QSize kDialogMinimumSize{720, 480};
    static QRect dialogGeometry(const QRect& app, const QSize& sizeHint, const QRect& available);

    // The next dialog answers `path` (empty: cancelled) instead of showing itself.
    static void setNextChoice(const QString& path);
    static void clearNextChoice();
    // Off in test programs: a dialog with no queued answer is cancelled (with a warning)
    // rather than left open waiting for a person who is not there.
    static void setDialogsAllowed(bool allowed);

private:
    static std::optional<QString> takeChoice();
};

class ShareSheet {
public:
    enum class Action { CopyToClipboard, SaveAs };
    struct Item {
        QString text;        // copied as text
        QString filePath;    // copied as a file URL; saved as a copy
        QImage image;        // copied as an image; saved as PNG
    };

    // Shows a menu with "复制" and "存储到文件" at the cursor; `done` hears the action and
    // whether it worked.
    static void show(QWidget* parent, const Item& item, std::function<void(Action, bool ok)> done = {});
    // Performs an action directly (the menu calls these).
    static bool copyToClipboard(const Item& item);
    static void saveAs(QWidget* parent, const Item& item, std::function<void(bool ok)> done);
};

}  // namespace platform
