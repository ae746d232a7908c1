#pragma once
// Our own drawings of the pictures the conversation screens name by file: the notice list's,
// the call history's and the activities' pictures and the banner's loading and "more" pages. Registered once, on
// first use.
#include <QtCore/QString>

namespace ConversationImages {

inline const QString kNoticePicture = QStringLiteral("notice_pic.png");
inline const QString kBannerLoading = QStringLiteral("session_ad_loading.png");
inline const QString kBannerMore = QStringLiteral("session_ad_seekmore.png");

void registerDrawnImages();

}  // namespace ConversationImages
