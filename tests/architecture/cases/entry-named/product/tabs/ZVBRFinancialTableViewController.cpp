#include "ZVDayliteBidrell.h"
