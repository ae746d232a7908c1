#pragma once
// The skin "经典黑" (style 0).
#include "foundation/PNColor.h"

class PNColor_1 : public PNColor {
protected:
    void initMembers() override;
};
