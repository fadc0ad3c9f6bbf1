#pragma once

#include <QHash>
#include <QVariantMap>
#include <QWidget>
#include <memory>

class DLPObject;
class DLPObjectContext;
class QFormLayout;
class QLabel;

// The host's detail form: the fields of one detail-edit configuration (MCDetailEditView)
// for one record. A field's value is written to the record when its editor finishes
// editing; recordEdited then tells the owner, which decides when to save.
class DLDetailEditView : public QWidget
{
    Q_OBJECT
public:
    // The form of the configuration stored under the identifier, for records of the
    // context; nullptr when there is no such configuration.
    static DLDetailEditView *detailEditItemForConfigurationIdentifier(const QString &identifier,
                                                                       DLPObjectContext *objectContext);

    DLDetailEditView(const QVariantMap &configuration, DLPObjectContext *objectContext,
                     QWidget *parent = nullptr);
    ~DLDetailEditView() override;

    QVariantMap configuration() const { return m_configuration; }
    QString configurationIdentifier() const;
    QString entityName() const;

    void setModel(const std::shared_ptr<DLPObject> &model);
    std::shared_ptr<DLPObject> model() const { return m_model; }

    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    QStringList fieldKeys() const;
    QWidget *editorForKey(const QString &key) const;
    // The text the field shows (combo boxes: the chosen title).
    QString displayedTextForKey(const QString &key) const;
    // Writes what the field's editor holds to the record. false when the editor holds
    // something the field cannot take (the editor then shows the record's value again).
    bool commitField(const QString &key);
    // Shows the record's current values.
    void reloadFromModel();

signals:
    void recordEdited(const std::shared_ptr<DLPObject> &record, const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Field;
    void buildForm();
    QWidget *createEditor(Field &field);
    void loadField(Field &field);
    std::shared_ptr<DLPObject> targetRecord(const Field &field, bool create) const;
    void fillRecordChoices(Field &field);

    QVariantMap m_configuration;
    DLPObjectContext *m_context = nullptr;
    std::shared_ptr<DLPObject> m_model;
    bool m_editable = true;
    bool m_loading = false;
    QLabel *m_title = nullptr;
    QFormLayout *m_form = nullptr;
    std::vector<std::unique_ptr<Field>> m_fields;
};
