/*
 * Stores a waiting panel's state and reports each setter call through changed(), after the
 * assignment, so the drawing side reads the new values.
 */
#include "GetDataPanel.h"

#include "GetDataHooks.h"

void GetDataPanel::setClearContentBackground(bool clear) {
    clearContentBackground_ = clear;
    changed();
}

void GetDataPanel::setIndicatorStyle(int style) {
    indicatorStyle_ = style;
    changed();
}

void GetDataPanel::setText(const QString& text) {
    text_ = text;
    changed();
}

void GetDataPanel::addToWindow() {
    inWindow_ = true;
    changed();
}

void GetDataPanel::removeFromWindow() {
    inWindow_ = false;
    changed();
}

void GetDataPanel::setHidden(bool hidden) {
    hidden_ = hidden;
    changed();
}

void GetDataPanel::enableTouchRemove() {
    touchRemovable_ = true;
    changed();
}

// Looks the hook up on each call, so a UI kit installed later hears later changes.
void GetDataPanel::changed() { GetDataHooks::current().panelChanged(this); }
