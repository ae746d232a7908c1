#pragma once
// Sharing a chat message, or a file another screen produced, to the outside services and the
// desktop: the share sheet offers the two services' activities (friend chat, timeline, the
// second service) and the desktop's own copy and save-as (platform::ShareSheet).
//
//   SocialShareHandler::shareWithMessage(*message);   // the bubble menu's "分享"
#include <QtCore/QPointer>
#include <QtCore/QVariantList>

#include <memory>
#include <optional>
#include <vector>

#include "features/Share/ShareActivities.h"
#include "ui/FilePicker.h"

class Message;
class QMenu;
class QWidget;

class SocialShareHandler {
public:
    // The model a message becomes (its kind by content type; a picture from the image cache's
    // disk store, a file from the message's own file in the file cache).
    static ShareDataModel modelWithMessage(const Message& message);
    static void shareWithMessage(const Message& message);
    static void shareWithShareDataModel(const ShareDataModel& model);

    // The sheet's contents for a model: the model first, then what the desktop's own actions
    // can take (text, picture, file).
    static QVariantList activityItems(const ShareDataModel& model);
    static std::vector<std::unique_ptr<PellionActivityBase>> activities();
    // What copy and save-as hand on; nothing when the model has nothing they can take.
    static std::optional<platform::ShareSheet::Item> systemItem(const ShareDataModel& model);

    // The sheet shown last (nullptr once closed).
    static QMenu* currentSheet();

    // Shown when a service's app refused the request.
    static constexpr const char* kWeixinNotInstalled = "未安装微信APP，无法进行分享";
    static constexpr const char* kWeiboNotInstalled = "未安装微博APP，无法进行分享";
};
