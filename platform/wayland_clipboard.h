#pragma once

#include <QObject>
#include <QProcess>

namespace glanzer {

// The Wayland clipboard for a program that has had no input event: the compositor offers the
// clipboard only to a program that has, so the picture goes to wl-copy (wl-clipboard), which
// serves it in the background once this program has ended and stops when another program
// takes the clipboard.
class WaylandClipboard : public QObject {
    Q_OBJECT
public:
    explicit WaylandClipboard(QObject* parent = nullptr);
    ~WaylandClipboard() override;

    // Hands the PNG file's bytes to wl-copy; `finished` follows, never before this returns.
    void putPng(const QByteArray& png);

signals:
    // Empty once the picture is on the clipboard; otherwise one line saying why it is not.
    void finished(const QString& failure);

private:
    void report(const QString& failure);

    QProcess m_copy;
    QByteArray m_png;
    bool m_reported = false;
};

} // namespace glanzer
