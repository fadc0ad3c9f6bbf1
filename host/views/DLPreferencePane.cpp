#include "DLPreferencePane.h"

DLPreferencePane::DLPreferencePane(QWidget *parent)
    : MCNibLoadingView(parent)
{}

DLPreferencePane::~DLPreferencePane() = default;

QString DLPreferencePane::paneIdentifier() const
{
    return QString::fromLatin1(metaObject()->className());
}

QString DLPreferencePane::label() const
{
    return paneIdentifier();
}
