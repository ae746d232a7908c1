#pragma once
// A button with a selected state that can belong to a PNCheckGroup; the group keeps at most one
// of its bound buttons selected, as radio buttons do.
//
// The group holds its buttons (weakly, as widgets belong to their parents); a button's link to
// its group does not own the group.
#include <QtCore/QList>
#include <QtCore/QPointer>

#include "ui/Control.h"

class PNCheckGroup;

class PNCheckButton : public platform::Control {
    Q_OBJECT
public:
    explicit PNCheckButton(QWidget* parent = nullptr) : platform::Control(parent) {}

    // Selecting a bound button unselects the rest of its group.
    void setSelected(bool on);
    void selected(bool on, PNCheckGroup* group);
    void bindGroup(PNCheckGroup* group) { group_ = group; }
    PNCheckGroup* checkGroup() const { return group_; }
    void setCheckGroup(PNCheckGroup* group) { group_ = group; }

private:
    QPointer<PNCheckGroup> group_;
};

class PNCheckGroup : public QObject {
    Q_OBJECT
public:
    explicit PNCheckGroup(QObject* parent = nullptr) : QObject(parent) {}

    // A new button in the set, not yet bound; the caller gives it a parent.
    PNCheckButton* createCheckButton();
    // Adds the button to the set without binding it.
    void addCheckButton(PNCheckButton* button);
    // The button becomes selected and bound; every other button of the set becomes unselected.
    void selected(PNCheckButton* button);

    QList<PNCheckButton*> buttons() const;
    void setButtons(const QList<PNCheckButton*>& buttons);

private:
    QList<QPointer<PNCheckButton>> buttons_;
};
