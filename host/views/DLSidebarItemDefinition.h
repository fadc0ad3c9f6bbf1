#pragma once

#include <QIcon>
#include <QString>
#include <QVariantMap>

// One item of the main window's side bar as a plug-in describes it. When the item is
// chosen the host creates a view of `viewClassName` through the class registry and, when
// that view is a DLMWContentView, calls setupWithDocument(document, viewConfiguration).
struct DLSidebarItemDefinition
{
    QString identifier;
    QString itemClassName; // a custom side-bar item class; empty for the host's own
    QString title;
    // The icon shown; when null, the host's own image named `iconName` (if any).
    QIcon icon;
    QString iconName;
    QIcon selectedIcon; // empty: `icon` in the selected state too
    QString viewClassName;
    QVariantMap viewConfiguration;
};
