#pragma once

// Makes the interface kit's widget classes known to the form loader, so that forms may use
// them by class name (ZVBRContainerView, ZVBRSeparatorLabel, ...). Safe to call repeatedly;
// the kit's own loading paths call it.
void zvbrRegisterInterfaceKitWidgets();
