#pragma once
// The skin "清新绿" (style 1).
#include "foundation/PNColor.h"

class PNColor_2 : public PNColor {
protected:
    void initMembers() override;
};
