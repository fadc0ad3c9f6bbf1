#include "ZVBRBidrellDialogController.h"

#include "ViewController.h"

ZVBRBidrellDialogController::ZVBRBidrellDialogController()
    : ZVBRDialogController(std::make_shared<ViewController>())
{ }

ZVBRBidrellDialogController::ZVBRBidrellDialogController(std::shared_ptr<ViewController> contentViewController)
    : ZVBRDialogController(std::move(contentViewController))
{ }
