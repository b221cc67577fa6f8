#include "imaging/Pixels.h"
