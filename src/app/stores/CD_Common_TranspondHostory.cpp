/*
 * Defines the stored entity for recent forwarding targets from its field list.
 */
#include "CD_Common_TranspondHostory.h"


PN_ENTITY_IMPL(CD_Common_TranspondHostory, CD_Common_TranspondHostory_FIELDS, "opt_id,historyType")
