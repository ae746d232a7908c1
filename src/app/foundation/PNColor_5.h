#pragma once
// The skin "琉璃蓝" (style 4).
#include "foundation/PNColor.h"

class PNColor_5 : public PNColor {
protected:
    void initMembers() override;
};
