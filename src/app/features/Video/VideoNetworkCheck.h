#pragma once
// The check before a video screen opens: on Wi-Fi it opens at once, on a mobile network after
// the user agrees to spend mobile data, and without a network not at all.
#include <QtCore/QString>

#include <functional>

namespace VideoNetworkCheck {

inline const QString kTitle = QStringLiteral("温馨提示");
inline const QString kMobileText = QStringLiteral("您当前正在使用移动流量，是否继续播放");
inline const QString kNoNetworkText = QStringLiteral("请检查网络连接！");

// Runs `open` now, after the mobile-data question's "确定", or never.
void openAfterCheck(std::function<void()> open);

}  // namespace VideoNetworkCheck
