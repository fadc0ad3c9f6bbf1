#include "ZVBRCurrency.h"
