#pragma once
// Exception types of the module. Every error is one of these; the application
// object's dispatch hands them to the installed handler, and drops EAbort.
#include <QString>
#include <exception>
#include <string>

namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    // Out of line: the type's identity lives in the shared platform library, so a
    // host catches what the module throws whatever either was built with.
    ~Exception() override;
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The silent abort: stops an operation without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    ~EAbort() override;
};

[[noreturn]] inline void Abort() { throw EAbort(); }

// A text that is not a number or date of the expected form.
class EConvertError : public Exception {
public:
    using Exception::Exception;
    ~EConvertError() override;
};

// A failure of the database layer: the message shown, the database's own text,
// the statement that failed and the engine's code (0 when none).
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(QString message, QString databaseText = {}, QString statement = {}, int code = 0)
        : Exception(std::move(message)), m_databaseText(std::move(databaseText)),
          m_statement(std::move(statement)), m_code(code) {}
    ~EDatabaseError() override;
    const QString &databaseText() const noexcept { return m_databaseText; }
    const QString &statement() const noexcept { return m_statement; }
    int code() const noexcept { return m_code; }

private:
    QString m_databaseText;
    QString m_statement;
    int m_code;
};

} // namespace platform
