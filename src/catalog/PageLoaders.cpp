#include "catalog/PageLoaders.h"
