#pragma once

#include <QString>
#include <QWidget>

class Bundle;

// A view whose contents come from the .ui form named after its class, in its bundle's
// Resources. Loading cannot happen in the constructor (the subclass's overrides are not
// reachable there), so whoever creates such a view calls awakeIfNeeded before using it;
// the host does so for every view it creates by class name. A view without a form is
// fine: it builds itself in mcAwakeFromNib.
class MCNibLoadingView : public QWidget
{
    Q_OBJECT
public:
    explicit MCNibLoadingView(QWidget *parent = nullptr);
    ~MCNibLoadingView() override;

    // The form's name; the class name unless a subclass says otherwise.
    virtual QString nibLoadingViewNibName() const;
    // The bundle holding the form; nullptr means the program's own resources.
    virtual const Bundle *nibLoadingViewBundle() const { return nullptr; }

    // Loads the form (once) and calls mcAwakeFromNib (once). Returns false only when a
    // form exists but could not be read (logged).
    bool awakeFromNibIfNeeded();
    bool hasAwoken() const { return m_awoken; }
    // The top-level widget of the loaded form; nullptr when there was none.
    QWidget *nibView() const { return m_nibView; }

    // awakeFromNibIfNeeded on `object` when it is an MCNibLoadingView; true otherwise.
    static bool awakeIfNeeded(QObject *object);

protected:
    // Runs after the form has been loaded (its outlets can be looked up by object name).
    virtual void mcAwakeFromNib() {}

private:
    QWidget *m_nibView = nullptr;
    bool m_awoken = false;
};
