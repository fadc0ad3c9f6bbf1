#include "DLMWContentView.h"

DLMWContentView::~DLMWContentView() = default;
