#pragma once
// The skin "高贵红" (style 3).
#include "Widgets/PNColor.h"

class PNColor_4 : public PNColor {
protected:
    void initMembers() override;
};
