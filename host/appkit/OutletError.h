#pragma once

#include <QString>
#include <stdexcept>

// A form lacks an object the code expects (or has it with another class). This is a
// programming error: the form and its controller disagree.
class OutletError : public std::logic_error
{
public:
    OutletError(const QString &formName, const QString &outletName, const QString &expectedClass)
        : std::logic_error(message(formName, outletName, expectedClass).toStdString())
        , m_formName(formName)
        , m_outletName(outletName)
    {}

    QString formName() const { return m_formName; }
    QString outletName() const { return m_outletName; }

    static QString message(const QString &formName, const QString &outletName,
                           const QString &expectedClass)
    {
        return QStringLiteral("form \"%1\" has no outlet \"%2\" of class %3")
            .arg(formName, outletName, expectedClass);
    }

private:
    QString m_formName;
    QString m_outletName;
};
