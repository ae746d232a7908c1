#include "VideoNetworkCheck.h"

#include "uikit/AlertView_Alert.h"
#include "foundation/Reachability.h"

namespace VideoNetworkCheck {

void openAfterCheck(std::function<void()> open) {
    // By name: the platform's numbering of the two kinds of network is not the phone's.
    switch (platform::Reachability::shared().currentReachabilityStatus()) {
    case platform::Reachability::ReachableViaWiFi:
        if (open) open();
        return;
    case platform::Reachability::NotReachable:
        AlertView_Alert::alertWithTitle(kTitle, kNoNetworkText);
        return;
    case platform::Reachability::ReachableViaWWAN:
        break;
    }
    AlertView_Alert* ask = AlertView_Alert::alertYesAndNoWithTitle(kTitle, kMobileText);
    if (!ask) return;
    ask->setConfirmHandler([open] {
        if (open) open();
    });
}

}  // namespace VideoNetworkCheck
