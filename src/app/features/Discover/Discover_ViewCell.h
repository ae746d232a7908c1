#pragma once
// The row of a discover entry (and of the Q&A hub's entries): an icon, a one-line title and a
// description of at most two lines; the row's height follows the description. The map
// attention entry carries the upload mark while scheduled upload runs.
#include <QtCore/QString>

#include "uikit/UITableViewCellEx.h"

class PNAvatarView;
class QLabel;

struct DiscoverModel {
    QString titleName;
    QString imageName;  // a resource image of the app
    QString imageUrl;   // a picture to download (industry entries)
    QString describe;

    static DiscoverModel dataWithTitle(const QString& title, const QString& image, const QString& desc) {
        return {title, image, QString(), desc};
    }
};

class Discover_ViewCell : public UITableViewCellEx {
    Q_OBJECT
public:
    static constexpr qint64 kUploadMarkTag = 1001;
    static inline const QString kMapAttentionTitle = QStringLiteral("地图关注");
    static inline const QString kMapAttentionWelcome = QStringLiteral("欢迎使用地图关注");

    explicit Discover_ViewCell(Style style = Style::Default, const QString& reuseIdentifier = QStringLiteral("cell"),
                               QWidget* parent = nullptr);

    const DiscoverModel& model() const { return model_; }
    void setModel(const DiscoverModel& model);
    PNAvatarView* avatarView() const { return avatarView_; }
    QLabel* titleLabel() const { return titleLbl_; }
    QLabel* descLabel() const { return descLbl_; }
    QWidget* containerView() const { return container_; }
    bool hasUploadMark() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    DiscoverModel model_;
    QWidget* container_ = nullptr;
    PNAvatarView* avatarView_ = nullptr;
    QLabel* titleLbl_ = nullptr;
    QLabel* descLbl_ = nullptr;
};
