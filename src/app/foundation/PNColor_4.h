#pragma once
// The skin "高贵红" (style 3).
#include "foundation/PNColor.h"

class PNColor_4 : public PNColor {
protected:
    void initMembers() override;
};
