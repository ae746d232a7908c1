#pragma once
// The conversations tab's root screen. An empty page until the conversation list fills it.
#include "AppCore/BaseViewController.h"

class Conversation_VC : public BaseViewController {
    Q_OBJECT
public:
    explicit Conversation_VC(QObject* parent = nullptr);
    // Loads the conversation list anew (after the home tabs were rebuilt for a new skin).
    virtual void initLoadMessage() {}
};
