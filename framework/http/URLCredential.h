#pragma once

#include <QString>

class QUrl;

// A user name and password answering an HTTP authentication challenge.
class URLCredential
{
public:
    URLCredential() = default;
    URLCredential(const QString &user, const QString &password)
        : m_user(user)
        , m_password(password)
    {}

    bool isNull() const { return m_user.isNull() && m_password.isNull(); }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

private:
    QString m_user;
    QString m_password;
};

// The origin a credential is given for, and the only one it goes to: scheme, host and port
// (the scheme's own port when none is written).
QString credentialOrigin(const QUrl &url);
