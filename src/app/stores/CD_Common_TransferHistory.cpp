/*
 * Defines the stored entity for recent transfer targets from its field list.
 */
#include "CD_Common_TransferHistory.h"


PN_ENTITY_IMPL(CD_Common_TransferHistory, CD_Common_TransferHistory_FIELDS, "wallet_type,used_id")
