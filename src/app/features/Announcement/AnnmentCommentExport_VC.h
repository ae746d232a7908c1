#pragma once
// "导出评论数据": exports every comment of an announcement to a spreadsheet made by the
// server, shows the saved file and lets the user open it on the desktop or pass it on. The
// poll result exports run on the same screen with their own title, toast and export call.
#include <functional>

#include "basescreens/BaseViewController.h"
#include "stores/AnnouncementModel.h"

class QLabel;
class RtData;
class QProgressBar;
class QUrl;
namespace platform {
class Button;
}

class AnnmentCommentExport_VC : public BaseViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("导出评论数据");
    static inline const QString kOpen = QStringLiteral("打开文件");
    // When no program here opens the file.
    static inline const QString kNoProgramText = QStringLiteral("本机没有可以打开该文件的程序");
    static inline const QString kSaveAs = QStringLiteral("另存为…");
    static inline const QString kShare = QStringLiteral("转发");
    static inline const QString kFailedText = QStringLiteral("导出所有评论失败");
    static inline const QString kSaveCopy = QStringLiteral("保存副本");
    static inline const QString kShowInFolder = QStringLiteral("在文件夹中显示");
    static inline const QString kCopyPath = QStringLiteral("复制路径");
    static inline const QString kNoFileText = QStringLiteral("文件数据错误，请尝试重新导出文件");

    explicit AnnmentCommentExport_VC(QObject* parent = nullptr);

    AnnouncementModel annModel;

    using ExportCallback = std::function<void(const RtData&)>;
    using ExportProgress = std::function<void(double)>;
    using ExportRun = std::function<void(ExportCallback, ExportProgress)>;
    // Another export on this screen, set before it loads: its title, the toast of a failed
    // export and the call that writes the file (answering its path).
    void setExport(const QString& title, const QString& failedText, ExportRun run);
    QString failedText() const { return failedText_; }
    QString filePath() const { return filePath_; }
    QProgressBar* progressView() const { return progressView_; }
    platform::Button* openBtn() const { return openBtn_; }
    platform::Button* shareBtn() const { return shareBtn_; }
    QLabel* fileNameLbl() const { return fileNameLbl_; }

    void _handleOpenAction();
    void _handleShareAction();

    // How a file or folder is handed to the desktop (QDesktopServices by default); tests
    // record it. An empty function restores the default.
    static void setDesktopOpener(std::function<bool(const QUrl&)> opener);

protected:
    void viewDidLoad() override;

private:
    void exportFinished(bool ok, const QString& path);

    QString title_ = kTitle;
    QString failedText_ = kFailedText;
    ExportRun run_;
    QString filePath_;
    QProgressBar* progressView_ = nullptr;
    platform::Button* openBtn_ = nullptr;
    platform::Button* shareBtn_ = nullptr;
    QLabel* fileNameLbl_ = nullptr;
    QWidget* fileBox_ = nullptr;
};
