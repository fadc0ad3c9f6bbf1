#pragma once

#include "DLPObjectAccessors.h"

// A text or data blob of another record (an estimate's terms, a note's body, a product's
// comment). Text is kept as UTF-8; rich text as HTML.
class GWLargeData : public DLPObject
{
public:
    using DLPObject::DLPObject;

    DLP_KEY(largeDataID, "largeDataID")
    DLP_DATA(rawData, setRawData, "rawData")

    // The text as stored: HTML for rich text, or plain text.
    QString attributedStringRepresentation() const;
    void setAttributedStringRepresentation(const QString &html);
    // The plain-text form (HTML converted to its text).
    QString stringRepresentation() const;
    void setStringRepresentation(const QString &text);
};

using GWLargeDataPtr = std::shared_ptr<GWLargeData>;
