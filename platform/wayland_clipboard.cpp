#include "platform/wayland_clipboard.h"

#include <QStandardPaths>

namespace glanzer {

namespace {

const QString program = QStringLiteral("wl-copy");

} // namespace

WaylandClipboard::WaylandClipboard(QObject* parent)
    : QObject(parent) {
    // The server wl-copy leaves behind must not hold the caller's output open.
    m_copy.setStandardOutputFile(QProcess::nullDevice());
    connect(&m_copy, &QProcess::started, this, [this] {
        m_copy.write(m_png);
        m_copy.closeWriteChannel();
        m_png.clear();
    });
    connect(&m_copy, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // `finished` follows and tells
        report(QStandardPaths::findExecutable(program).isEmpty()
                   ? QStringLiteral("wl-copy (package wl-clipboard) is not installed")
                   : QStringLiteral("wl-copy could not start: %1").arg(m_copy.errorString()));
    });
    connect(&m_copy, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && exitCode == 0) {
            report(QString());
            return;
        }
        const QList<QByteArray> said = m_copy.readAllStandardError().trimmed().split('\n');
        const QString why = QString::fromLocal8Bit(said.last()).trimmed();
        if (!why.isEmpty())
            report(QStringLiteral("wl-copy failed: %1").arg(why));
        else if (status == QProcess::NormalExit)
            report(QStringLiteral("wl-copy failed with exit code %1").arg(exitCode));
        else
            report(QStringLiteral("wl-copy crashed"));
    });
}

WaylandClipboard::~WaylandClipboard() = default;

void WaylandClipboard::putPng(const QByteArray& png) {
    m_png = png;
    m_reported = false;
    // Started from the event loop, so that even a failure to start comes after this returns.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_copy.start(program, {QStringLiteral("--type"), QStringLiteral("image/png")});
        },
        Qt::QueuedConnection);
}

void WaylandClipboard::report(const QString& failure) {
    if (m_reported)
        return;
    m_reported = true;
    emit finished(failure);
}

} // namespace glanzer
