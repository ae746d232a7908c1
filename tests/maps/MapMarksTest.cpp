// The footprint marks: a position's marker, and the pop-up over it (its icon by the position's
// kind, no chat button over the viewer's own positions, a long address wrapping within the
// title's width and the bubble growing down with it, standing above the point it is given).
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

#include "features/MapAttention/PNAttentionPaoPaoView.h"
#include "client/GetData/GetData.h"
#include "TestHelpers.h"
#include "uikit/UINotify.h"
#include "ui/Button.h"

namespace {

TEST(MapMarks, APositionsMarkerAndItsPopUp) {
    GetData::data().setMyUid("1001");
    const auto position = [](const QString& owner, qint64 type) {
        MapAttentionLocationInfoModel p;
        p.ownerUid = owner;
        p.latitude = 31.23;
        p.longitude = 121.47;
        p.gpsTime = 1700000000;
        p.pointRange = 30;
        p.locationType = type;
        return p;
    };
    const MapAttentionLocationInfoModel own = position("1001", 2);
    const PNPointAnnotation marker = PNPointAnnotation::initWithModel(own);
    EXPECT_EQ(marker.userMark, "1");
    EXPECT_EQ(marker.coordinate, QGeoCoordinate(31.23, 121.47));
    EXPECT_TRUE(marker.title.isEmpty());

    PNAttentionPaoPaoView popUp;
    popUp.setModel(own);
    EXPECT_EQ(popUp.titleLabel()->text(), PNAttentionPaoPaoView::kLoadingTitle);
    EXPECT_EQ(popUp.distanceLabel()->text(), "精确到30米");
    EXPECT_EQ(popUp.iconName(), PNAttentionPaoPaoView::kGpsIcon);
    EXPECT_TRUE(popUp.messageButton()->isHidden());
    const double ownWidth = popUp.bubbleFrame().width();
    // Another's position: the chat button, and a wider bubble.
    popUp.setModel(position("1002", 1));
    EXPECT_FALSE(popUp.messageButton()->isHidden());
    EXPECT_EQ(popUp.iconName(), PNAttentionPaoPaoView::kWifiIcon);
    EXPECT_GT(popUp.bubbleFrame().width(), ownWidth);
    // A kind other than 1 or 2 keeps the icon; 2 sets the other one.
    popUp.setLocationType(7);
    EXPECT_EQ(popUp.iconName(), PNAttentionPaoPaoView::kWifiIcon);
    popUp.setLocationType(2);
    EXPECT_EQ(popUp.iconName(), PNAttentionPaoPaoView::kGpsIcon);
    // A long address wraps within the title's width; the bubble grows downwards.
    const double oneLine = popUp.bubbleFrame().height();
    popUp.setTitle(QString(60, QChar(u'路')));
    EXPECT_LE(popUp.titleLabel()->width(), PNAttentionPaoPaoView::kTitleWidth);
    EXPECT_GT(popUp.bubbleFrame().height(), oneLine + 30);
    // It stands above the point, centred on it.
    popUp.setFrame(QRectF(200, 300, 0, 0));
    EXPECT_EQ(popUp.y() + popUp.height(), 300);
    EXPECT_NEAR(popUp.x(), 200 - (popUp.bubbleFrame().width() - 10) / 2, 1);
}

// The pop-up's chat button opens the chat once the server has named the position's owner; when
// he cannot be fetched (here the session has no link) the press says so.
TEST(MapMarks, AChatWithAnOwnerWhoCannotBeFetchedSaysSo) {
    GetData::data().setMyUid("1001");
    MapAttentionLocationInfoModel other;
    other.ownerUid = "1003";
    other.locationType = 1;
    PNAttentionPaoPaoView popUp;
    popUp.setModel(other);
    popUp.show();
    QStringList toasts;
    UINotify::setRecorder([&](const UINotifyRecord& r) { toasts << r.text; });
    testsupport::tap(popUp.messageButton());
    const bool told = testsupport::waitUntil([&] { return !toasts.isEmpty(); });
    UINotify::setRecorder({});
    ASSERT_TRUE(told);
    EXPECT_EQ(toasts, QStringList{GetData::kUserDetailFailText});
}

}  // namespace
