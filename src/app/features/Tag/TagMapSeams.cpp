#include "TagMapSeams.h"

TagMapSeams& TagMapSeams::shared() {
    static TagMapSeams seams;  // main thread only, as the screens that read it
    return seams;
}
