#pragma once
// The manager of CD_ZeltaVoiceProblem_Relation records; it offers no operation, as nothing writes them.
#include "CoreDataModelManagerBase.h"

class CD_ZeltaVoiceProblem_RelationManager : public CoreDataModelManagerBase {};
