/*
 * Default pane; its label falls back to the runtime meta-object class name.
 */
#include "DLPreferencePane.h"

DLPreferencePane::DLPreferencePane(QWidget *parent)
    : MCNibLoadingView(parent)
{}

DLPreferencePane::~DLPreferencePane() = default;

QString DLPreferencePane::label() const
{
    return QString::fromLatin1(metaObject()->className());
}
