#pragma once
// The own-tags tests' fixture: the chat fixture's signed-in user and test server, a phone window
// with a navigation controller to push the tag screens on, and makers of tag entries, server
// answers and chip presses.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "AlertChecks.h"
#include "features/Tag/Logic/TagManagerHandler.h"
#include "features/Tag/TagButton.h"
#include "stores/HobbyAndInterestManagerBase.h"
#include "uikit/AlertView_Manager.h"
#include "uikit/UINotify.h"
#include "chat/ChatScreenTest.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "foundation/TagKind.h"

namespace owntags {

inline QVariantMap ok(const QVariant& data = QVariantMap()) { return {{"code", 200}, {"data", data}}; }

inline QVariantMap hobbyEntry(const QString& id, const QString& tagId, const QString& name, const QString& uid,
                              int likes = 0) {
    return {{"_id", id},           {"hobby_id", tagId},      {"uid", uid},
            {"create_time", 1500}, {"eulogize_count", likes}, {"hobby_info", QVariantMap{{"hobby_name", name}}}};
}

inline TagButton::ModelPtr record(const QString& name, qint64 likes = 0, const QString& ownerTagId = {}) {
    auto r = std::make_shared<HobbyAndInterestModelBase>();
    r->strTagName = name;
    r->iBeGood = likes;
    r->strOwnerTagId = ownerTagId;
    r->tagType = tagTypeValue(TagType::Hobby);
    return r;
}

class OwnTagsTest : public chattest::ChatScreenTest {
protected:
    // Presses the chip and holds it past the long-press time.
    void longPress(TagButton* chip) {
        QTest::mousePress(chip->backgroundButton(), Qt::LeftButton, {}, chip->backgroundButton()->rect().center());
        settle(700);
        QTest::mouseRelease(chip->backgroundButton(), Qt::LeftButton, {}, chip->backgroundButton()->rect().center());
        QApplication::processEvents();
    }
    static void pressInAlert(const QString& title) {
        auto* alert = testsupport::lastAlertOf<AlertView_Alert>();
        ASSERT_TRUE(alert);
        ASSERT_TRUE(alert->buttonWithTitle(title)) << title.toStdString();
        testsupport::tap(alert->buttonWithTitle(title));
        QApplication::processEvents();
    }
};

}  // namespace owntags
