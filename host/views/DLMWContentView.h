#pragma once

#include <QVariantMap>

class DLDocument;

// A view the main window shows for a side-bar item: the host's own record lists and the
// views plug-ins register by class name. The host calls setupWithDocument once, right
// after creating the view and before showing it.
class DLMWContentView
{
public:
    virtual ~DLMWContentView();
    virtual void setupWithDocument(DLDocument *document, const QVariantMap &configuration) = 0;
};
