#pragma once
// The content of a file-message bubble: the file icon, the file's name, a line that says
// whether the file is here ("点击查看") or must be fetched ("点击下载"), and an optional caption.
// A tap downloads the file (after a confirmation, with a progress bar) into the user's file
// cache under a name of its own message, or opens the downloaded file: pictures and text in
// our own viewers, other files through the desktop after a confirmation, and programs only by
// showing their folder (nothing received is ever run or made executable).
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

#include "stores/Message.h"

class QLabel;
class PNEmotionView;
namespace platform {
class FileDownload;
}

// The download bar: the bar in the theme's main colour on its line colour, and the whole
// percent ("25%", cut, not rounded) at its right end.
class FileShowProgressView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSizeF kLabelSize{35, 20};

    explicit FileShowProgressView(QWidget* parent = nullptr);
    float progress() const { return progress_; }
    void setProgress(float progress);
    void setProgress(float progress, bool animated);
    // The bar takes the frame minus the label's width; the label stands at its right end.
    void setFrame(const QRectF& frame);
    QLabel* progressLbl() const { return progressLbl_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    float progress_ = 0;
    double barWidth_ = 0;
    QLabel* progressLbl_ = nullptr;
};

// A file card's tap surface: a faint rounded cover while pressed, a tap when the press ends on
// the card. Both file cards (chat and announcement list) take their taps from it.
class FileCardBase : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void handleButtonClick() = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool pressed_ = false;
};

class FileShowView : public FileCardBase {
    Q_OBJECT
public:
    static constexpr double kWidth = 180;
    static constexpr const char* kDownloadText = "点击下载";
    static constexpr const char* kViewText = "点击查看";
    static constexpr const char* kDownloadFailedText = "文件下载失败";
    // Received files bigger than this are not taken.
    static constexpr qint64 kMaxDownloadBytes = 1024LL * 1024 * 1024;

    explicit FileShowView(const MessagePtr& message, QWidget* parent = nullptr);
    ~FileShowView() override;

    // The one way a file card downloads into the file cache: the extension label hidden, a
    // progress bar under the icon as wide as the name, the file fetched to `destination` (which
    // must lie inside the cache). `finished` runs once, with the reason on failure (also at
    // once when there is no place); `progressed` with the bytes so far. Answers the download,
    // or null when it did not start; `bar` gets the progress bar.
    struct CardParts {
        QLabel* extLbl = nullptr;
        QWidget* fileIcon = nullptr;
        QLabel* fileNameLbl = nullptr;
        double width = kWidth;
    };
    static QPointer<platform::FileDownload> startCardDownload(
        QWidget* card, const CardParts& parts, const QString& url, const QString& destination,
        FileShowProgressView** bar, std::function<void(bool ok, const QString& error)> finished,
        std::function<void(qint64 received, qint64 total)> progressed);

    // (Re)builds the view for the message; also used after a download.
    void loadWithFileMessage(const MessagePtr& message);
    MessagePtr fileMessage() const { return fileMessage_; }

    QLabel* fileIcon() const { return fileIcon_; }
    QLabel* fileNameLbl() const { return fileNameLbl_; }
    QLabel* extLbl() const { return extLbl_; }
    PNEmotionView* textLabel() const { return textLabel_; }
    FileShowProgressView* progressView() const { return progressView_; }
    bool downloading() const;

    // What a tap does (public so that the cell and tests can drive it).
    void handleButtonClick() override;
    // The file the message downloads to.
    QString downloadPath() const;

    // How a file is handed to the desktop (QDesktopServices by default); tests record it. An
    // empty function restores the default.
    static void setDesktopOpener(std::function<bool(const QUrl&)> opener);
    // Whether the desktop would run a file of this name rather than show it.
    static bool isExecutableKind(const QString& fileName);
    // Opens a downloaded file by its kind: pictures and text in our own viewers, programs only
    // by showing their folder, anything else through the desktop after a confirmation.
    // `shownName` is the name the sender gave; `from` is where a picture preview grows from.
    static void openDownloadedFile(const QString& path, const QString& shownName, QWidget* from);
    // The name shown: whole when it fits two lines of the label, else cut in the middle.
    static QString twoLineText(const QString& text, const QFont& font, double width);

signals:
    // The bytes of the running download so far and its whole size (0 while unknown).
    void downloadProgressed(qint64 received, qint64 total);
    // The download ended: the file is kept whole (true), or nothing of it is (false). Not sent
    // for a download cancelled by leaving the view.
    void downloadEnded(bool ok);

private:
    void startDownload();
    void downloadFinished(bool ok, const QString& error);

    MessagePtr fileMessage_;
    QLabel* fileIcon_ = nullptr;
    QLabel* fileNameLbl_ = nullptr;
    QLabel* extLbl_ = nullptr;
    PNEmotionView* textLabel_ = nullptr;
    FileShowProgressView* progressView_ = nullptr;
    QPointer<platform::FileDownload> download_;
    bool leaving_ = false;
};
