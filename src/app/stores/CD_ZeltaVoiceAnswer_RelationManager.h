#pragma once
// The manager of CD_ZeltaVoiceAnswer_Relation records; it offers no operation, as nothing writes them.
#include "CoreDataModelManagerBase.h"

class CD_ZeltaVoiceAnswer_RelationManager : public CoreDataModelManagerBase {};
