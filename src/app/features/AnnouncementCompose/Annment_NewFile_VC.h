#pragma once
// The file announcement: a card of the picked file (icon, name, size, time) between the
// settings row and the input bar. Publishing refuses a file over the size limit from its
// recorded size before anything is read, copies a photo-library picture into the file cache,
// and hands the file's path to the base, which uploads it.
#include "Annment_New_VC.h"
#include "client/PNFileCache/PNFileCache.h"

class QLabel;

class Annment_NewFile_VC : public Annment_New_VC {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "编辑文件公告";
    explicit Annment_NewFile_VC(QObject* parent = nullptr) : Annment_New_VC(parent) {}
    quint64 msgType() const override { return 6; }

    PNFileData fileData() const { return fileData_; }
    void setFileData(const PNFileData& data) { fileData_ = data; }
    QWidget* contentView() const { return contentView_; }
    QLabel* nameLbl() const { return nameLbl_; }
    QLabel* sizeLbl() const { return sizeLbl_; }
    QLabel* timeLbl() const { return timeLbl_; }

    void handleSubmit() override;
    void didSaveFileWithFilePath(const QString& path);

protected:
    void viewDidLoad() override;

private:
    void _loadViewWithFileData();

    PNFileData fileData_;
    QWidget* contentView_ = nullptr;
    QLabel* nameLbl_ = nullptr;
    QLabel* sizeLbl_ = nullptr;
    QLabel* timeLbl_ = nullptr;
};
