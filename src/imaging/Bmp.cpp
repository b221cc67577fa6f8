#include "imaging/Bmp.h"
