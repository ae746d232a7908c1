#pragma once
// The manager of CD_ZeltaVoiceAnswer_TagInfo records; it offers no operation, as nothing writes them.
#include "CoreDataModelManagerBase.h"

class CD_ZeltaVoiceAnswer_TagInfoManager : public CoreDataModelManagerBase {};
