#pragma once

#include "MCWindowController.h"

#include <QHash>
#include <QList>
#include <QPointer>

class DLPreferencePane;
class QLabel;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The Preferences window: on the left the registered groups (MCPreferencePaneRegistry) with
// their panes under them, on the right the chosen pane. Panes are created when the window
// is made; the pane being left is told to write its values first.
class DLPreferences : public MCWindowController
{
    Q_OBJECT
public:
    explicit DLPreferences(QObject *parent = nullptr);
    ~DLPreferences() override;

    // The document's Preferences window, made (and added to the document) when it has none;
    // with a document of nullptr a window of the process.
    static DLPreferences *preferencesForDocument(DLDocument *document);

    // Identifiers of the panes (the class names they were registered under), in the order
    // shown.
    QStringList paneIdentifiers() const;
    // Group headings in the order shown.
    QStringList groupTitles() const;
    DLPreferencePane *paneWithIdentifier(const QString &identifier) const;
    DLPreferencePane *selectedPane() const;
    // Shows the window on the pane; false (and the window unchanged) for an unknown pane.
    bool showPaneWithIdentifier(const QString &identifier, const QString &subIdentifier = QString());

private:
    void buildWindow();
    void selectPane(DLPreferencePane *pane, const QString &subIdentifier);

    QTreeWidget *m_list = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_empty = nullptr;
    QList<DLPreferencePane *> m_panes;
    QHash<DLPreferencePane *, QWidget *> m_pages;
    QHash<DLPreferencePane *, QString> m_identifiers; // the registered class names
    QPointer<DLPreferencePane> m_selected;
    bool m_selecting = false;
};
