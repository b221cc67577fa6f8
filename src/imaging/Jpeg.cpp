#include "imaging/Jpeg.h"
