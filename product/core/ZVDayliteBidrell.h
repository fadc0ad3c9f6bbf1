#pragma once

#include "DLPlugin.h"

// The bundle's principal class, created by the host by name.
class ZVDayliteBidrell : public DLPlugin
{
    Q_OBJECT
public:
    explicit ZVDayliteBidrell(QObject *parent = nullptr);
};
