#pragma once

#include "MCReportWrapper.h"
#include "MiscMergeTemplate.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class DLPObjectContext;

// Renders one report template to a PDF: runs the layout's pre-extraction script on a copy
// of the template, merges the data in (the template's "{{ }}" commands read the objects
// and the arguments by key path) and lays the HTML out on pages with Qt's rich-text
// engine, written by QPdfWriter with the fonts embedded. host/README.md names what the
// template sees and why the rich-text engine renders it.
class MCReportGenerator
{
public:
    // The final document.
    static constexpr int CreationMode = 0;
    // The same document with "Preview" across every page, so that a preview file is never
    // mistaken for what was sent.
    static constexpr int PreviewMode = 1;

    // The context gives the signed-in user (the template's "user"); it may be null.
    static std::shared_ptr<MCReportGenerator> reportGeneratorForReportWrapper(const MCReportWrapperPtr &wrapper,
                                                                              DLPObjectContext *context,
                                                                              const QVariantList &objects,
                                                                              const QVariantMap &arguments);

    MCReportWrapperPtr reportWrapper() const { return m_wrapper; }
    QVariantList objects() const { return m_objects; }
    QVariantMap arguments() const { return m_arguments; }
    int operatingMode() const { return m_mode; }
    void setOperatingMode(int mode) { m_mode = mode; }
    // The PDF's title (its document information); empty leaves the template's name.
    void setTitle(const QString &title) { m_title = title; }

    // Runs the script, merges and renders; false with the reason in `error` (a script
    // statement it cannot read, a template or merge error, nothing to render).
    bool generateReport(QString *error = nullptr);
    // After generateReport: the merged HTML, the PDF and its page count.
    QString mergedHtml() const { return m_html; }
    QByteArray pdfData() const { return m_pdf; }
    int pageCount() const { return m_pageCount; }
    // Writes the PDF (through a temporary file renamed into place); false without a
    // generated report or when the file cannot be written.
    bool deliverToFile(const QString &path, QString *error = nullptr) const;

    // The values a template starts from (see host/README.md).
    QVariantMap mergeObject() const;

private:
    MCReportGenerator() = default;
    bool render(const MiscMergeTemplate::PartialLoader &partials, QString *error);

    MCReportWrapperPtr m_wrapper;
    DLPObjectContext *m_context = nullptr;
    QVariantList m_objects;
    QVariantMap m_arguments;
    int m_mode = CreationMode;
    QString m_title;
    QString m_html;
    QByteArray m_pdf;
    int m_pageCount = 0;
};

using MCReportGeneratorPtr = std::shared_ptr<MCReportGenerator>;
