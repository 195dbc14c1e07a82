#pragma once

#include "capture/scanner_session.h"
#include "lang/key_table.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class QWidget;

namespace glanzer {

class LanguageTexts;

// The scanner capture kind: choosing the scanner, and captures from it, each through a worker
// process of its own (see ScannerSession). Nothing here waits: each step opens its dialog and
// goes on when the user or the worker answers. Every failure is told in a message box over
// `dialogParent`, in the selected language, under `messageTitle`.
class ScannerAcquisition : public QObject {
    Q_OBJECT
public:
    // `worker` is the scanner worker program; empty when there is no scanner to reach.
    ScannerAcquisition(QString worker, const LanguageTexts& texts, QWidget* dialogParent,
                       QString messageTitle);
    ~ScannerAcquisition() override;

    // The scanner option was clicked: the source dialog shows at once, its list filling in as
    // the devices are found.
    void chooseSource();

    // One capture: opens the scanner, shows its settings dialog and takes the pages it
    // delivers; finished gives the last one. Ignored while a capture is under way.
    void acquire();

    // See ScannerSession::setSilenceLimit.
    void setSilenceLimit(std::chrono::milliseconds limit) { m_silenceLimit = limit; }

signals:
    // The capture is over; `lastPage` is null when no page was acquired.
    void finished(const QImage& lastPage);

private:
    Scanner::ScannerSession* newSession();
    // Lets a session go once its worker is gone.
    void retire(Scanner::ScannerSession* session);
    void showSettings(QList<Scanner::SettingChoice> settings);
    void acquisitionOver(Scanner::SessionEnd how);
    // The dialogs' texts in the selected language, looked up anew at each use.
    ScannerDialogTexts dialogTexts() const;
    void tell(Lang::TextKey key);

    QString m_worker;
    const LanguageTexts& m_texts;
    QPointer<QWidget> m_dialogParent;
    QString m_messageTitle;
    std::chrono::milliseconds m_silenceLimit{60000};
    // The device chosen, empty for the first one found, and the settings chosen for it.
    QString m_chosen;
    ScannerProtocol::Values m_remembered;

    QPointer<Scanner::DeviceDialog> m_sourceDialog;
    QPointer<Scanner::ScannerSession> m_listing;

    bool m_acquiring = false;
    QPointer<Scanner::ScannerSession> m_session;
    QPointer<Scanner::SettingsDialog> m_settings;
    QPointer<Scanner::ProgressDialog> m_progress;
    QImage m_lastPage;
};

} // namespace glanzer
