/*
 * Defines the interface's virtual destructor out of line.
 */
#include "ZVKFNavigationItemViewController.h"

ZVKFNavigationItemViewController::~ZVKFNavigationItemViewController() = default;
