#pragma once
// The file of a file announcement inside its card and its detail: the file icon, the file's
// name and a line that says whether a tap downloads the file ("点击下载") or opens it
// ("点击查看"). A confirmed tap downloads the file, with a progress bar, into the user's file
// cache under a name of this announcement; the store then remembers it. A failed or cut
// download keeps nothing and says so; a file marked downloaded but gone is offered again.
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "features/Chat/Bubbles/FileShowView.h"

#include <memory>

class AnnouncementModel;
class FileShowProgressView;
class QLabel;
namespace platform {
class FileDownload;
}

class AnnouncementList_FileView : public FileCardBase {
    Q_OBJECT
public:
    static constexpr const char* kDownloadText = "点击下载";
    static constexpr const char* kViewText = "点击查看";
    static constexpr const char* kFailedText = "文件下载失败";
    static constexpr const char* kAskText = "是否下载该文件";

    AnnouncementList_FileView(const std::shared_ptr<AnnouncementModel>& record, double width,
                              QWidget* parent = nullptr);
    ~AnnouncementList_FileView() override;

    // Rebuilds the view for the record.
    void loadWithFileMessage(const std::shared_ptr<AnnouncementModel>& record);
    std::shared_ptr<AnnouncementModel> fileMessage() const { return record_; }

    QLabel* fileIcon() const { return fileIcon_; }
    QLabel* fileNameLbl() const { return fileNameLbl_; }
    QLabel* extLbl() const { return extLbl_; }
    FileShowProgressView* progressView() const { return progressView_; }
    bool downloading() const { return !download_.isNull(); }
    // Where the announcement's file is kept (empty when no user is signed in).
    static QString localPath(const AnnouncementModel& record);

    // What a tap does.
    void handleButtonClick() override;

signals:
    void downloadProgressed(qint64 received, qint64 total);
    // The download ended: the whole file is kept (true), or nothing of it (false).
    void downloadEnded(bool ok);

private:
    void startDownload();
    void downloadFinished(bool ok, const QString& error);

    std::shared_ptr<AnnouncementModel> record_;
    double width_ = 0;
    QLabel* fileIcon_ = nullptr;
    QLabel* fileNameLbl_ = nullptr;
    QLabel* extLbl_ = nullptr;
    FileShowProgressView* progressView_ = nullptr;
    QPointer<platform::FileDownload> download_;
    bool leaving_ = false;
};
