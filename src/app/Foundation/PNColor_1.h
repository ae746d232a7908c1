#pragma once
// The skin "经典黑" (style 0).
#include "Widgets/PNColor.h"

class PNColor_1 : public PNColor {
protected:
    void initMembers() override;
};
