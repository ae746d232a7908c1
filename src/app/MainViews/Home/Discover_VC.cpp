#include "Discover_VC.h"

Discover_VC::Discover_VC(QObject* parent) : BaseViewController(parent) {}
