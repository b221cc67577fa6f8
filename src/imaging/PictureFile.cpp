#include "imaging/PictureFile.h"
