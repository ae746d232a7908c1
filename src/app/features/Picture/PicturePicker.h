#pragma once
// The one shared way to get a picture: a caller sets the menu title (optionally a fixed source
// and the editing flag) and then the pick callback, which starts the pick. The desktop has no
// camera, so the menu offers only the album ("从图片文件中选取"), which is the desktop's image file
// dialog. A picked file is read safely (orientation applied, oversized or broken pictures
// refused with an alert); editing gives the centred square the phone's editor starts from.
//
// PicturePicker_View is the "图片" page of the document picker: the file cache's pictures,
// then the photo library's, in a grid of 94 x 94 cells whose thumbnails load as they show.
#include <QtCore/QAbstractListModel>
#include <QtCore/QCache>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtGui/QImage>

#include <functional>

#include "client/PNFileCache/PNFileCache.h"
#include "uikit/PNPageTabBar.h"
#include "foundation/Dispatch.h"

class QListView;
class AlertView_Base;

enum PicturePickerSourceType : qint64 {
    PicturePickerSourceTypeNone = 0,
    PicturePickerSourceTypePhotoLibrary = 1,
    PicturePickerSourceTypeCamera = 2,
    PicturePickerSourceTypeSavedPhotosAlbum = 3,
};

struct PicturePickerItem {
    qint64 sourceType = PicturePickerSourceTypeNone;
    bool allowsEditing = false;
    QString itemName;
    static PicturePickerItem initWithType(qint64 type, bool allowsEditing, const QString& itemName) {
        return {type, allowsEditing, itemName};
    }
};

class PicturePicker {
public:
    using PickCallback = std::function<void(const QImage& picture, PicturePicker* picker)>;
    static constexpr int kStartDelayMs = 10;
    static constexpr const char* kCameraTitle = "拍照";
    static constexpr const char* kAlbumTitle = "从图片文件中选取";
    static constexpr const char* kAlbumEditTitle = "从图片文件中选取并编辑";
    static constexpr const char* kUnreadableText = "无法读取该图片";

    static PicturePicker& shared();

    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }
    qint64 sourceType() const { return sourceType_; }
    void setSourceType(qint64 type) { sourceType_ = type; }
    QString sourceTypeTitle() const { return sourceTypeTitle_; }
    void setSourceTypeTitle(const QString& title) { sourceTypeTitle_ = title; }
    const QList<PicturePickerItem>& pickerItems() const { return pickerItems_; }
    // The menu's entries for the next pick (the album entry alone when none are set).
    void setPickerItems(const QList<PicturePickerItem>& items) { pickerItems_ = items; }
    QVariantMap pickingMediaWithInfo() const { return pickingMediaWithInfo_; }
    PickCallback pickCallback() const { return pickCallback_; }
    // Stores the callback and starts the pick kStartDelayMs later.
    void setPickCallback(PickCallback callback);

    // Whether this device has a camera (the desktop has none).
    static bool isHasCamera() { return false; }

    // The chosen file (empty: cancelled): what the image picker reports.
    void imagePickerDidFinish(const QString& path);
    void reset();

private:
    PicturePicker() = default;
    void start();
    void present();

    bool allowsEditing_ = false;
    qint64 sourceType_ = PicturePickerSourceTypeNone;
    QString sourceTypeTitle_;
    QList<PicturePickerItem> pickerItems_;
    QVariantMap pickingMediaWithInfo_;
    PickCallback pickCallback_;
    platform::TimerPtr startTimer_;
};

// The records of the picture grid, with thumbnails read when a cell first shows.
class PicturePickerGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kThumbnailSide = 94;
    explicit PicturePickerGridModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void setItems(const QList<PNFileData>& items);
    const QList<PNFileData>& items() const { return items_; }
    int thumbnailsRead() const { return thumbnailsRead_; }

private:
    QList<PNFileData> items_;
    mutable QCache<QString, QImage> thumbnails_;
    mutable int thumbnailsRead_ = 0;
};

class PicturePicker_View : public PNPageTabBarContent {
    Q_OBJECT
public:
    static constexpr QSize kItemSize{94, 94};
    using PickCallback = std::function<void(const PNFileData& record)>;

    explicit PicturePicker_View(QWidget* parent = nullptr);
    ~PicturePicker_View() override;

    PickCallback pickCallback() const { return pickCallback_; }
    void setPickCallback(PickCallback cb) { pickCallback_ = std::move(cb); }
    QListView* collectionView() const { return collectionView_; }
    const QList<PNFileData>& collectionItems() const { return collectionItems_; }
    // How many times the grid was reloaded (records arriving together cause one).
    int reloadCount() const { return reloadCount_; }

    void viewLoaded() override;
    // A photo-library record arrived.
    void appendItem(const PNFileData& record);
    void selectItemAt(int row);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void reload();

    PickCallback pickCallback_;
    QListView* collectionView_ = nullptr;
    PicturePickerGridModel* model_ = nullptr;
    QList<PNFileData> collectionItems_;
    platform::TimerPtr timer_;
    int reloadCount_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
