#pragma once
// A relative time on screen ("现在", "5分钟前") ages while it is shown: the owner's `show` is
// called again every minute, on the platform clock, for as long as the owner lives.
//
//   AgeingTime::follow(this, [this] { timeLbl_->setText(ShareMethods::intervalSinceNow(t)); });
#include <functional>

class QWidget;

namespace AgeingTime {

constexpr int kRefreshMs = 60'000;

void follow(QWidget* owner, std::function<void()> show);

}  // namespace AgeingTime
