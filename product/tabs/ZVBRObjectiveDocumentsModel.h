#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <memory>

class ZVBRAccountingConnector;
class ZVBRDocument;

// The rows of a job's document list: what, when, status and amount of each document, and
// whether the accounting connector says it holds it.
class ZVBRObjectiveDocumentsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TypeColumn, DocumentColumn, DateColumn, StatusColumn, AmountColumn, ColumnCount };
    // Whether the accounting connector holds the row's document (a bool, any column).
    static constexpr int AccountingStatusRole = Qt::UserRole + 1;

    explicit ZVBRObjectiveDocumentsModel(QObject *parent = nullptr);

    void setDocuments(const QList<std::shared_ptr<ZVBRDocument>> &documents);
    // Reads the listed document's row again (a PDF made or cleared changes its number and
    // status); a document not listed changes nothing.
    void refreshDocument(const std::shared_ptr<ZVBRDocument> &document);
    // "Type - Number", or the type alone while the document has no number.
    static QString titleForDocument(ZVBRDocument &document);
    std::shared_ptr<ZVBRDocument> documentAt(int row) const;
    int rowOfDocument(const std::shared_ptr<ZVBRDocument> &document) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        std::shared_ptr<ZVBRDocument> document;
        QString type;
        QString title;
        QString toolTip; // the document's full name
        QString date;
        QString status;
        QString amount; // blank for a supplier order to a user who may not see costs
        bool sentToAccounting = false;
    };
    Row rowFor(const std::shared_ptr<ZVBRDocument> &document, ZVBRAccountingConnector *connector) const;

    QList<Row> m_rows;
    QIcon m_accountingIcon;
};
