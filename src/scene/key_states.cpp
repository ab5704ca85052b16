// The table lives with its reader, so that the frames link without the shell that
// fills it.
#include "scene/key_states.h"

unsigned char KeyStates[256] = {};
