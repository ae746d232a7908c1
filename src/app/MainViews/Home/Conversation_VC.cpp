/*
 * Construction just hands the parent to the base controller.
 */
#include "Conversation_VC.h"

Conversation_VC::Conversation_VC(QObject* parent) : BaseViewController(parent) {}
