#include "catalog/PubDef.h"
