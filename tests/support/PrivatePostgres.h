#pragma once

#include <QString>

// A PostgreSQL server of the test's own (scripts/postgres in a private folder, on a port of
// its own), which the test may stop and start again while the program is connected to it: the
// other tests' server is not disturbed. Nothing of it outlives the object.
class PrivatePostgres
{
public:
    PrivatePostgres();
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres &) = delete;
    PrivatePostgres &operator=(const PrivatePostgres &) = delete;

    // Empty when the server could not be started (see error()).
    QString url() const { return m_url; }
    QString error() const { return m_error; }
    // Stops the server, keeping its data, as a server that went away under its users; and
    // starts it again. False, with error(), when the script failed.
    bool pause();
    bool resume();

private:
    bool run(const QString &command, QString *output = nullptr);

    QString m_dir;
    QString m_url;
    QString m_error;
};
