#include "catalog/Paths.h"
