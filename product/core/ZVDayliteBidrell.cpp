/*
 * Constructs the principal plug-in class, passing the parent to DLPlugin.
 */
#include "ZVDayliteBidrell.h"

ZVDayliteBidrell::ZVDayliteBidrell(QObject *parent)
    : DLPlugin(parent)
{}
