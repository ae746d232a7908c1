#pragma once
// The skin "高贵红" (style 3).
#include "Foundation/PNColor.h"

class PNColor_4 : public PNColor {
protected:
    void initMembers() override;
};
