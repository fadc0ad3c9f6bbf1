#pragma once

#include "ZVBRDialogController.h"

// The window documents are edited in. Until the editor's own window form exists, it is a
// plain dialog window around the content controller.
class ZVBRBidrellDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    ZVBRBidrellDialogController();
    explicit ZVBRBidrellDialogController(std::shared_ptr<ViewController> contentViewController);
};
