#pragma once
// The discussion group record lives with the stores; the chat screens include it from here.
#include "stores/DiscussionModel.h"
