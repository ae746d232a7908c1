/*
 * Handles picking one picture through a shared object, and showing a grid of stored pictures. In
 * the first, setting the callback arms a timer, which leads to a menu or directly to the file
 * dialog; the chosen path is then read, passed to the callback and followed by a reset, so
 * settings last for one pick. In the second, the view keeps the list of records and copies it into
 * the grid model at each reload, while the model decodes thumbnails only when the list view asks
 * for them.
 */
#include "features/Picture/PicturePicker.h"

#include <QtGui/QImageReader>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>

#include "foundation/Guard.h"
#include "client/PNFileCache/Photo.h"
#include "uikit/AlertView_Alert.h"
#include "uikit/AlertView_Choose.h"
#include "ui/FilePicker.h"
#include "ui/Window.h"

namespace {

constexpr int kReloadDelayMs = 1;
// Both letter cases are listed, so that a name ending in .JPG matches even where the matching
// minds case.
constexpr const char* kPickerImageFilters = "*.png *.jpg *.jpeg *.gif *.bmp *.tiff *.PNG *.JPG *.JPEG *.GIF *.BMP *.TIFF";
// Each thumbnail is inserted at the default cost of 1, so this is a count of pictures; beyond it
// the least recently used are dropped and read again when next shown.
constexpr int kGridThumbnailCacheCost = 400;
const QMargins kGridInsets(10, 5, 5, 15);  // left, top, right, bottom
const QColor kGridBackground = QColor::fromRgbF(0.8f, 0.8f, 0.8f);

// The square the phone's editor starts from: the centred square of the picture.
QImage pickerEditedPicture(const QImage& image) {
    // A 400 x 300 picture gives side 300 and a cut starting at (50, 0). An odd difference rounds
    // down, so 401 wide also starts at 50.
    const int side = std::min(image.width(), image.height());
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
}

// A small thumbnail straight from the file: decoders that can shrink while reading (JPEG) do.
QImage pickerThumbnail(const QString& path, int side) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return {};
    // Header sizes beyond the decoding limit are refused before anything is decoded.
    if (qint64(size.width()) * size.height() * 4 > qint64(Photo::kAllocationLimitMb) * 1024 * 1024) return {};
    // The shorter side becomes twice the cell: for side 94, a 4000 x 3000 picture is read as 250 x
    // 188. The size must be set before read, as it steers the decoding.
    reader.setScaledSize(size.scaled(side * 2, side * 2, Qt::KeepAspectRatioByExpanding));
    QImage image;
    if (!reader.read(&image)) return {};
    return image;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PicturePicker

PicturePicker& PicturePicker::shared() {
    static PicturePicker picker;
    return picker;
}

// The settings are read when the timer fires, not here. A second call within the delay cancels the
// first start, so only the last one opens a menu or dialog.
void PicturePicker::setPickCallback(PickCallback callback) {
    pickCallback_ = std::move(callback);
    if (startTimer_) startTimer_->invalidate();
    startTimer_ = platform::runOnMainAfter(kStartDelayMs, [] { PicturePicker::shared().start(); });
}

// Brings the settings and the last result back to their defaults, so that nothing of one pick,
// such as its editing flag, leaks into the next.
void PicturePicker::reset() {
    allowsEditing_ = false;
    sourceType_ = PicturePickerSourceTypeNone;
    sourceTypeTitle_.clear();
    pickCallback_ = nullptr;
    pickingMediaWithInfo_.clear();
    pickerItems_.clear();
}

// A fixed source skips the menu. Otherwise the default entries take over the picker's current
// editing flag, while entries set by the caller bring their own.
void PicturePicker::start() {
    if (sourceType_ != PicturePickerSourceTypeNone) {
        present();
        return;
    }
    if (pickerItems_.isEmpty()) {
        if (isHasCamera())
            pickerItems_ << PicturePickerItem::initWithType(PicturePickerSourceTypeCamera, allowsEditing_,
                                                            QString::fromUtf8(kCameraTitle));
        pickerItems_ << PicturePickerItem::initWithType(PicturePickerSourceTypePhotoLibrary, allowsEditing_,
                                                        QString::fromUtf8(kAlbumTitle));
    }
    AlertActions items;
    // The item is captured by value because the action runs later, when the list it came from may
    // have been cleared. Choosing an entry overwrites the picker's source and editing flag.
    for (const PicturePickerItem& item : pickerItems_) {
        items.append({item.itemName, [item] {
                          PicturePicker& picker = PicturePicker::shared();
                          picker.sourceType_ = item.sourceType;
                          picker.allowsEditing_ = item.allowsEditing;
                          picker.present();
                      }});
    }
    AlertView_Choose* menu = AlertView_Choose::alertWithTitle(sourceTypeTitle_, items, nullptr);
    // Closing the menu without a choice ends the pick.
    menu->setCancelHandler([] { PicturePicker::shared().reset(); });
}

void PicturePicker::present() {
    // The desktop's only source is the album: every code opens the picture file dialog. The
    // file is judged here, so that one that is no picture gets an alert rather than silence.
    platform::FilePicker::pickDocument(platform::Window::mainWindow(), QString::fromLatin1(kPickerImageFilters),
                                       [](const QString& path) { PicturePicker::shared().imagePickerDidFinish(path); });
}

// Each way out ends in a reset, but only a readable picture reaches the callback; a cancelled
// dialog ends silently.
void PicturePicker::imagePickerDidFinish(const QString& path) {
    if (path.isEmpty()) {  // cancelled
        reset();
        return;
    }
    const QImage original = Photo::readImage(path);
    if (original.isNull()) {
        reset();
        AlertView_Alert::alertWithTitle(QString(), QString::fromUtf8(kUnreadableText));
        return;
    }
    // With editing on, the callback gets the centred square, and the info map holds both that and
    // the uncut picture.
    const QImage picture = allowsEditing_ ? pickerEditedPicture(original) : original;
    pickingMediaWithInfo_ = {{QStringLiteral("UIImagePickerControllerReferenceURL"), QUrl::fromLocalFile(path)},
                             {QStringLiteral("UIImagePickerControllerOriginalImage"), original}};
    if (allowsEditing_) pickingMediaWithInfo_.insert(QStringLiteral("UIImagePickerControllerEditedImage"), picture);
    // The local copy keeps the function alive while it runs, even if the callback replaces the
    // stored one. The reset waits until afterwards so that the callback can still ask the picker
    // for the info map.
    const PickCallback callback = pickCallback_;
    if (callback) callback(picture, this);
    reset();
}

// ---------------------------------------------------------------------------------------------
// Grid model

PicturePickerGridModel::PicturePickerGridModel(QObject* parent) : QAbstractListModel(parent) {
    thumbnails_.setMaxCost(kGridThumbnailCacheCost);
}

int PicturePickerGridModel::rowCount(const QModelIndex& parent) const {
    // In a flat list only the invalid root index has children.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant PicturePickerGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items_.size()) return {};
    const PNFileData& record = items_[index.row()];
    if (role == Qt::ToolTipRole) return record.fileName;
    if (role != Qt::DecorationRole) return {};
    // The asset address takes precedence over the file address, and the resulting path is also the
    // cache key.
    const QString path = record.assetUrl.isValid() ? record.assetUrl.toLocalFile() : record.fileUrl.toLocalFile();
    if (QImage* cached = thumbnails_.object(path)) return *cached;
    // Counts reads from disk only; an answer from the cache has already returned above.
    ++thumbnailsRead_;
    const QImage thumb = pickerThumbnail(path, kThumbnailSide);
    // A picture that can no longer be read leaves its cell empty (and is not read again).
    thumbnails_.insert(path, new QImage(thumb));
    // Returns the local image, not the cached one, because the cache owns its copy and may delete
    // it at a later insert.
    return thumb;
}

// The reset makes attached views ask for everything again, but the thumbnails survive it: they are
// keyed by path, not by row.
void PicturePickerGridModel::setItems(const QList<PNFileData>& items) {
    beginResetModel();
    items_ = items;
    endResetModel();
}

// ---------------------------------------------------------------------------------------------
// PicturePicker_View

PicturePicker_View::PicturePicker_View(QWidget* parent) : PNPageTabBarContent(parent) {}

// Stops a pending reload. Callbacks held elsewhere keep only a weak pointer to alive_, which
// expires with this view.
PicturePicker_View::~PicturePicker_View() {
    *alive_ = false;
    if (timer_) timer_->invalidate();
}

// The cached pictures are shown at once; the library is asked last, when the model and list exist
// to receive its records.
void PicturePicker_View::viewLoaded() {
    PNPageTabBarContent::viewLoaded();
    collectionItems_ = PNFileCache::getLocalPictures();
    model_ = new PicturePickerGridModel(this);
    collectionView_ = new QListView(this);
    collectionView_->setObjectName(QStringLiteral("collectionView"));
    collectionView_->setViewMode(QListView::IconMode);
    collectionView_->setFlow(QListView::LeftToRight);
    collectionView_->setWrapping(true);
    collectionView_->setResizeMode(QListView::Adjust);
    collectionView_->setMovement(QListView::Static);
    collectionView_->setUniformItemSizes(true);
    collectionView_->setIconSize(kItemSize);
    // Cells of 99 x 99 around icons of 94 x 94 leave the gap of 5, which is why the spacing itself
    // is 0.
    collectionView_->setGridSize(kItemSize + QSize(5, 5));
    collectionView_->setSpacing(0);
    collectionView_->setContentsMargins(kGridInsets);
    collectionView_->setFrameShape(QFrame::NoFrame);
    collectionView_->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette pal = collectionView_->palette();
    pal.setColor(QPalette::Base, kGridBackground);
    collectionView_->setPalette(pal);
    collectionView_->setModel(model_);
    collectionView_->setGeometry(rect());
    collectionView_->show();
    connect(collectionView_, &QListView::clicked, this, [this](const QModelIndex& index) { selectItemAt(index.row()); });
    reload();

    // Weak on purpose: a captured shared pointer would keep the flag alive, and the expiry test
    // would never succeed.
    std::weak_ptr<bool> alive = alive_;
    PNFileCache::getPhotoLibPictures(platform::guard(this, [this, alive](const PNFileData& record) {
        if (alive.expired()) return;
        appendItem(record);
    }));
}

// Gathers bursts: if ten records arrive before the timer fires, the first arms it, the other nine
// only join the list, and one reload shows all ten.
void PicturePicker_View::appendItem(const PNFileData& record) {
    collectionItems_.append(record);
    if (timer_ && timer_->isValid()) return;  // the pending reload shows this one too
    std::weak_ptr<bool> alive = alive_;
    timer_ = platform::runOnMainAfter(kReloadDelayMs, platform::guard(this, [this, alive] {
        if (alive.expired()) return;
        // The timer is dropped before reloading so that the next record can arm a new one.
        if (timer_) timer_->invalidate();
        timer_.reset();
        reload();
    }));
}

void PicturePicker_View::reload() {
    ++reloadCount_;
    if (model_) model_->setItems(collectionItems_);
}

// The list may be longer than what the grid shows while a reload is pending. Records are only
// added at the end, so a visible row still means the same record.
void PicturePicker_View::selectItemAt(int row) {
    if (row < 0 || row >= collectionItems_.size()) return;
    if (pickCallback_) pickCallback_(collectionItems_[row]);
}

void PicturePicker_View::resizeEvent(QResizeEvent* e) {
    PNPageTabBarContent::resizeEvent(e);
    // Resizes can come before viewLoaded has made the list.
    if (collectionView_) collectionView_->setGeometry(rect());
}
