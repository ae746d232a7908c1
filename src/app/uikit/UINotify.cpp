/*
 * Routes each toast request through notifyWithText, which picks a window, has UINotifyToastView
 * show the toast there and then reports it to a recorder shared by the whole process. The two
 * shorter calls only fill in the position and the default duration.
 */
#include "uikit/UINotify.h"

#include "uikit/AlertView_Manager.h"
#include "uikit/UINotifyToastView.h"
#include "ui/Window.h"

namespace {

std::function<void(const UINotifyRecord&)>& recorder() {
    static std::function<void(const UINotifyRecord&)> r;
    return r;
}

}  // namespace

void UINotify::notifyCenterWithText(const QString& text) {
    notifyWithText(text, kDefaultDuration, UINotifyPosition::Center);
}

void UINotify::notifyBottomWithText(const QString& text) {
    notifyWithText(text, kDefaultDuration, UINotifyPosition::Bottom);
}

void UINotify::notifyWithText(const QString& text, double duration, UINotifyPosition position, const QString& title,
                              const QImage& image) {
    if (text.isNull()) return;
    // Above the keyboard while one is up.
    AlertView_Manager& manager = AlertView_Manager::shared();
    platform::Window* window = manager.keyboardHidden() ? AlertView_Manager::keyWindow()
                                                        : AlertView_Manager::topmostWindow();
    UINotifyToastView::showOn(window, text, duration, position, title, image);
    // Reached even when window is null and nothing was drawn, so a listener still gets the text,
    // with a null window in its record.
    if (recorder()) recorder()(UINotifyRecord{text, duration, position, title, image, window});
}

void UINotify::setRecorder(std::function<void(const UINotifyRecord&)> r) { recorder() = std::move(r); }
