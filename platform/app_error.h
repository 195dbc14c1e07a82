#pragma once

#include <QString>

#include <exception>
#include <string>

// The error raised by lower layers: a number, the component that raised it and a
// description. The command that called the layer catches it; it never crosses the event loop.
class AppError : public std::exception {
public:
    AppError(long number, QString source, QString description)
        : m_number(number)
        , m_source(std::move(source))
        , m_description(std::move(description))
        , m_what(m_description.toStdString()) {}

    long number() const noexcept { return m_number; }
    const QString& source() const noexcept { return m_source; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    long m_number;
    QString m_source;
    QString m_description;
    std::string m_what;
};
