#include "catalog/GoodsInfo.h"
