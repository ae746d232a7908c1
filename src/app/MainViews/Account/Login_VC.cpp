/*
 * Passes the parent to the base controller and adds nothing else.
 */
#include "Login_VC.h"

Login_VC::Login_VC(QObject* parent) : BaseViewController(parent) {}
