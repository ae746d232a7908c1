#pragma once
// The skin "天空蓝" (style 2).
#include "foundation/PNColor.h"

class PNColor_3 : public PNColor {
protected:
    void initMembers() override;
};
