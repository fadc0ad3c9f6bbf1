#include "ZVBRLineItemDetailEditView.h"
