#include "catalog/ResourceModule.h"
