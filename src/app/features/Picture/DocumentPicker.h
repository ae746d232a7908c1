#pragma once
// The file button's picker: "云端文件" (a file dialog for any file on the disk, copied into the
// file cache) or "本地文件" (our own screen with the cache's pictures and photos on "图片" and, on
// "文件", the desktop's file dialog for any file of the computer above the cache's files). The
// picked record reaches the callback once, on the main thread; a cancelled pick calls nothing.
//
//   DocumentPicker::pickDocumentWithCallback([](const PNFileData& file) { ... });
#include <QtCore/QPointer>

#include <functional>
#include <optional>

#include "basescreens/BaseViewController.h"
#include "client/PNFileCache/PNFileCache.h"
#include "uikit/PNPageTabBar.h"
#include "ui/TableView.h"

class PNPageTabBar;
namespace platform {
class Button;
}  // namespace platform
class PicturePicker_View;
class FilePicker_View;

class DocumentPicker {
public:
    using PickCallback = std::function<void(const PNFileData& record)>;
    static constexpr const char* kCloudTitle = "云端文件";
    static constexpr const char* kLocalTitle = "本地文件";
    // Picked pictures bigger than this are not copied.
    static constexpr qint64 kCloudCopyMaxBytes = 200LL * 1024 * 1024;
    // Told to the user when a picked file is over kCloudCopyMaxBytes: it is not taken.
    static inline const QString kTooLargeText = QStringLiteral("文件超过200MB，无法发送");

    static DocumentPicker& shared();
    static void pickDocumentWithCallback(PickCallback callback);

    PickCallback pickCallback() const { return pickCallback_; }
    void present();
    void presentLocalDocumentPicker();
    void presentICloudDocumentPicker();
    // The file the cloud picker chose (empty: cancelled): copied into the cache, then handed on.
    void documentPickerDidPickDocumentAtPath(const QString& path);
    // A file chosen in the desktop's file dialog (empty: cancelled) as copied into the cache;
    // nothing when cancelled, too large (the user is told) or not copied.
    static std::optional<PNFileData> takeDiskFile(const QString& path);

private:
    DocumentPicker() = default;
    PickCallback pickCallback_;
};

class FilePicker_View : public PNPageTabBarContent,
                        private platform::TableViewDataSource,
                        private platform::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 80;
    static constexpr double kDiskRowHeight = 50;
    static constexpr int kDiskIconSize = 24;
    static constexpr const char* kDiskTitle = "从电脑中选取文件";
    using PickCallback = std::function<void(const PNFileData& record)>;

    explicit FilePicker_View(QWidget* parent = nullptr);
    PickCallback pickCallback() const { return pickCallback_; }
    void setPickCallback(PickCallback cb) { pickCallback_ = std::move(cb); }
    platform::TableView* tableView() const { return tableView_; }
    const QList<PNFileData>& tableItems() const { return tableItems_; }
    // The row above the files that opens the desktop's file dialog.
    platform::Button* diskButton() const { return diskButton_; }
    void pickFromDisk();

    void viewLoaded() override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int numberOfRows(platform::TableView* tv, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    qreal heightForRow(platform::TableView* tv, const platform::IndexPath& ip) override;
    void didSelectRow(platform::TableView* tv, const platform::IndexPath& ip) override;

    platform::TableView* tableView_ = nullptr;
    platform::Button* diskButton_ = nullptr;
    QList<PNFileData> tableItems_;
    PickCallback pickCallback_;
};

class DocumentPicker_VC : public BaseViewController {
    Q_OBJECT
public:
    static constexpr double kTabBarHeight = 40;
    using PickCallback = std::function<void(const PNFileData& record)>;
    using CancelCallback = std::function<void(DocumentPicker_VC* screen)>;

    explicit DocumentPicker_VC(QObject* parent = nullptr);
    PNPageTabBar* tabPageBar() const { return tabPageBar_; }
    PicturePicker_View* picturePage() const { return picturePage_; }
    FilePicker_View* filePage() const { return filePage_; }
    CancelCallback cancelCallback() const { return cancelCallback_; }
    void setCancelCallback(CancelCallback cb) { cancelCallback_ = std::move(cb); }
    PickCallback pickCallback() const { return pickCallback_; }
    void setPickCallback(PickCallback cb) { pickCallback_ = std::move(cb); }

protected:
    void viewDidLoad() override;

private:
    PNPageTabBar* tabPageBar_ = nullptr;
    PicturePicker_View* picturePage_ = nullptr;
    FilePicker_View* filePage_ = nullptr;
    CancelCallback cancelCallback_;
    PickCallback pickCallback_;
};
