/*
 * Radio-style selection: selecting a bound button goes through its group, which selects that
 * button, binds it to itself and clears the other live buttons of its list. Unselecting a button
 * leaves the group alone, so a group can have no selected button.
 */
#include "uikit/PNCheckButton.h"

void PNCheckButton::setSelected(bool on) {
    platform::Control::setSelected(on);
    if (on && group_) group_->selected(this);
}

void PNCheckButton::selected(bool on, PNCheckGroup* group) {
    setSelected(on);
    bindGroup(group);
}

PNCheckButton* PNCheckGroup::createCheckButton() {
    auto* b = new PNCheckButton();
    addCheckButton(b);
    return b;
}

void PNCheckGroup::addCheckButton(PNCheckButton* button) {
    // Null and repeated buttons are dropped, so a button has one entry.
    if (button && !buttons_.contains(button)) buttons_.append(button);
}

void PNCheckGroup::selected(PNCheckButton* button) {
    if (!button) return;
    // The base state change: going through PNCheckButton::setSelected would call back here.
    button->platform::Control::setSelected(true);
    button->bindGroup(this);
    // Entries turn null when their button is destroyed and are skipped here.
    for (const auto& other : buttons_)
        if (other && other != button) other->platform::Control::setSelected(false);
}

QList<PNCheckButton*> PNCheckGroup::buttons() const {
    QList<PNCheckButton*> list;
    for (const auto& b : buttons_)
        if (b) list.append(b);
    return list;
}

void PNCheckGroup::setButtons(const QList<PNCheckButton*>& buttons) {
    buttons_.clear();
    for (auto* b : buttons) addCheckButton(b);
}
