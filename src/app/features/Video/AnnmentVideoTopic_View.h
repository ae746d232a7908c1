#pragma once
// The related-topics strip of a video: "相关专题：" and one picture per topic in a horizontal
// list; touching a picture opens the topic's web page ("浏览") when its address is a web one.
//
//   auto* strip = new AnnmentVideoTopic_View(QRectF(0, 0, w, 36), parent);
//   strip->setItemWidth(42);
//   strip->setAnnModel(ann);   // looks the ids of otherEnterIds up in the store
#include <QtWidgets/QWidget>

#include <memory>

#include "stores/AnnouncementModel.h"
#include "uikit/PNHListView.h"

class CD_Org_Ann_OtherEnter;
class QLabel;

class AnnmentVideoTopic_View : public QWidget, public PNHListViewDelegate {
    Q_OBJECT
public:
    static inline const QString kHeading = QStringLiteral("相关专题：");
    static inline const QString kCellIdentifier = QStringLiteral("listCell");
    static inline const QString kWebTitle = QStringLiteral("浏览");
    static constexpr double kDefaultItemWidth = 54;

    explicit AnnmentVideoTopic_View(const QRectF& frame, QWidget* parent = nullptr);

    const AnnouncementModel& annModel() const { return annModel_; }
    // Keeps the announcement, looks its topics up (ids without a stored entry are left out)
    // and reloads the list; may be called again.
    void setAnnModel(const AnnouncementModel& model);
    double itemWidth() const { return itemWidth_; }
    void setItemWidth(double w) { itemWidth_ = w; }
    const QList<std::shared_ptr<CD_Org_Ann_OtherEnter>>& items() const { return items_; }
    PNHListView* hlistView() const { return hlistView_; }
    QLabel* headingLabel() const { return heading_; }
    // The picture size of a column for the list's height.
    static QSizeF pictureSize(double itemWidth, double listHeight);
    // Opens the entry's web page; nothing for an address that is not a web page.
    static void openEntry(const std::shared_ptr<CD_Org_Ann_OtherEnter>& entry);

    qint64 numberOfColumnsInListView(PNHListView* list) override;
    double listViewWidthForColumn(PNHListView* list, quint64 column) override;
    PNHListViewCell* listViewCellForColumn(PNHListView* list, quint64 column) override;
    void listViewDidSelectColumn(PNHListView* list, quint64 column) override;

private:
    AnnouncementModel annModel_;
    double itemWidth_ = kDefaultItemWidth;
    PNHListView* hlistView_ = nullptr;
    QLabel* heading_ = nullptr;
    QList<std::shared_ptr<CD_Org_Ann_OtherEnter>> items_;
};
