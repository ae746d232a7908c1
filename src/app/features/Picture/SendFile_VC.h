#pragma once
// The file send screen: the file's name, size and time, a description in the colour input
// bar, the size limit ("send_file_max_size" megabytes, 10 by default) checked from the file's
// size before a byte is read, a photo-library picture copied into the file cache, and the
// file's path handed back to the caller, which sends it.
#include <QtCore/QPointer>

#include <functional>

#include "basescreens/BaseViewController.h"
#include "basescreens/ChatToolbarSeam.h"
#include "client/PNFileCache/PNFileCache.h"

class QLabel;
class UIColorChatToolBar;

class SendFile_VC : public BaseViewController, public UIChatToolbarDelegate {
    Q_OBJECT
public:
    static constexpr const char* kMaxSizeKey = "send_file_max_size";
    static constexpr float kDefaultMaxSizeMb = 10.0f;
    static constexpr double kLabelFontSize = 16;

    explicit SendFile_VC(QObject* parent = nullptr);
    ~SendFile_VC() override;

    QString presetText() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    // The input bar's current text.
    QString text() const;
    PNFileData fileData() const { return fileData_; }
    void setFileData(const PNFileData& data) { fileData_ = data; }
    void setCallback(std::function<void(const QString& path)> cb) { callback_ = std::move(cb); }
    QWidget* contentView() const { return contentView_; }
    QLabel* nameLbl() const { return nameLbl_; }
    QLabel* sizeLbl() const { return sizeLbl_; }
    QLabel* timeLbl() const { return timeLbl_; }
    UIColorChatToolBar* toolbar() const { return toolbar_; }

    static float maxSizeMb();
    // The refusal of a file over the size limit ("文件不能超过%fMB"), judged from the size its
    // record carries before a byte is read; empty when it may go.
    static QString sizeRefusal(const PNFileData& file);
    // Fills the size and time (and, for a photo-library picture, the name) from the file on
    // disk; false when it cannot be read.
    static bool completeFromDisk(PNFileData& file);
    // A photo-library picture is copied into the file cache under its (safe) name; any other
    // file is in the app's storage already. The path to send, or empty when the copy failed.
    static QString copyIntoCache(PNFileData& file);
    void chatToolbarDidClickedType(UIChatToolbarBase* bar, int type) override;
    // What send does (the bar's code 128).
    void send();

protected:
    void viewDidLoad() override;

private:
    void layoutDetails();

    QString text_;
    PNFileData fileData_;
    std::function<void(const QString& path)> callback_;
    QWidget* contentView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QLabel* sizeLbl_ = nullptr;
    QLabel* timeLbl_ = nullptr;
    UIColorChatToolBar* toolbar_ = nullptr;
};
