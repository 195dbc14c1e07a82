/*
 * Runs the two scanner tasks, choosing a device and taking a capture, each by starting a fresh
 * ScannerSession and reacting to its signals instead of waiting. chooseSource opens the device
 * dialog at once and fills it when the listing session reports. acquire opens the chosen device
 * with the settings remembered for it, shows the settings dialog on opened, follows pages in a
 * progress dialog and keeps the last one. Dialogs and sessions are held through QPointer fields,
 * so a late callback can tell whether they still exist, and sessions are retired when they finish.
 */
#include "capture/scanner_acquisition.h"

#include "capture/scanner_dialogs.h"
#include "lang/language_texts.h"

#include <QMessageBox>

namespace glanzer {

namespace {

using Scanner::SessionEnd;

} // namespace

ScannerAcquisition::ScannerAcquisition(QString worker, const LanguageTexts& texts, QWidget* dialogParent,
                                       QString messageTitle)
    : m_worker(std::move(worker))
    , m_texts(texts)
    , m_dialogParent(dialogParent)
    , m_messageTitle(std::move(messageTitle)) {}

// Deleting through a QPointer is harmless for a dialog that has already deleted itself, since the
// pointer is then null.
ScannerAcquisition::~ScannerAcquisition() {
    // The dialogs belong to the window, which may outlive this object.
    delete m_sourceDialog;
    delete m_settings;
    delete m_progress;
}

// Each session takes the silence limit current at its creation, so setSilenceLimit affects only
// sessions made afterwards.
Scanner::ScannerSession* ScannerAcquisition::newSession() {
    auto* session = new Scanner::ScannerSession(m_worker, this);
    session->setSilenceLimit(m_silenceLimit);
    return session;
}

// Cutting every connection to this object first keeps a late signal from re-entering this class; a
// running worker is left to end on its own, since deleting the session now would kill it by force.
void ScannerAcquisition::retire(Scanner::ScannerSession* session) {
    session->disconnect(this);
    if (!session->workerRunning()) {
        session->deleteLater();
        return;
    }
    connect(session, &Scanner::ScannerSession::workerEnded, session, &QObject::deleteLater);
}

void ScannerAcquisition::chooseSource() {
    // An empty worker means no scanner can be reached, so the choice fails at once.
    if (m_worker.isEmpty()) {
        tell(Lang::TextKey::ScannerChoiceFailed);
        return;
    }
    // A second click while the dialog is open only brings it forward.
    if (m_sourceDialog) {
        m_sourceDialog->raise();
        return;
    }
    const ScannerDialogTexts texts = dialogTexts();
    auto* dialog = new Scanner::DeviceDialog(m_chosen, texts, m_dialogParent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_sourceDialog = dialog;
    Scanner::ScannerSession* listing = newSession();
    // Kept so that rejecting the dialog can cancel a listing still in progress; it becomes null
    // once the session is deleted.
    m_listing = listing;

    // An empty list closes the dialog with a no-scanner message; disconnecting first stops
    // closing, which rejects the dialog, from also showing the cancelled message.
    connect(listing, &Scanner::ScannerSession::devicesListed, dialog,
            [this, dialog](const QList<Scanner::DeviceEntry>& devices) {
                if (!devices.isEmpty()) {
                    dialog->setDevices(devices);
                    return;
                }
                dialog->disconnect(this);
                dialog->close();
                tell(Lang::TextKey::NoScannerFound);
            });
    // However the listing ends, its session is retired; only a lost worker closes the dialog, with
    // an error message, while a normal listing leaves it open for the user's choice.
    connect(listing, &Scanner::ScannerSession::finished, this, [this, listing, dialog](SessionEnd how) {
        retire(listing);
        if (how != SessionEnd::WorkerLost || !dialog)
            return;
        dialog->disconnect(this);
        dialog->close();
        tell(Lang::TextKey::UnexpectedError);
    });
    // No current row counts as a cancel; choosing a different device forgets the settings
    // remembered for the old one, while choosing the same one keeps them.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QString chosen = dialog->chosenName();
        if (chosen.isEmpty()) {
            tell(Lang::TextKey::ScannerChoiceCancelled);
            return;
        }
        if (chosen != m_chosen) {
            m_chosen = chosen;
            m_remembered.clear();
        }
    });
    connect(dialog, &QDialog::rejected, this, [this] {
        if (m_listing)
            m_listing->cancel();
        tell(Lang::TextKey::ScannerChoiceCancelled);
    });
    // The dialog opens before the listing starts, so it stays empty until devicesListed arrives.
    dialog->open();
    listing->listDevices();
}

void ScannerAcquisition::acquire() {
    // A call during a capture does nothing; without a worker, finished is emitted at once with a
    // null image so the caller is not left waiting.
    if (m_acquiring)
        return;
    if (m_worker.isEmpty()) {
        tell(Lang::TextKey::ScannerOpenFailed);
        emit finished({});
        return;
    }
    m_acquiring = true;
    // Cleared so that finished never reports a page from an earlier capture.
    m_lastPage = {};
    Scanner::ScannerSession* session = newSession();
    m_session = session;
    // The steps run as opened, then pageStarted, progress and pageArrived for each page, then
    // finished; the progress dialog is created on the first page and reused for later ones.
    connect(session, &Scanner::ScannerSession::opened, this, &ScannerAcquisition::showSettings);
    connect(session, &Scanner::ScannerSession::pageStarted, this, [this](int page, qint64 expected) {
        if (!m_progress) {
            m_progress = new Scanner::ProgressDialog(dialogTexts(), m_dialogParent);
            m_progress->setWindowModality(Qt::WindowModal);
            connect(m_progress, &Scanner::ProgressDialog::cancelRequested, this, [this] {
                if (m_session)
                    m_session->cancel();
            });
        }
        m_progress->setPage(page);
        m_progress->setProgress(0, expected);
        m_progress->open();
    });
    connect(session, &Scanner::ScannerSession::progress, this, [this](qint64 received, qint64 expected) {
        if (m_progress)
            m_progress->setProgress(received, expected);
    });
    connect(session, &Scanner::ScannerSession::pageArrived, this,
            [this](const QImage& page) { m_lastPage = page; });
    connect(session, &Scanner::ScannerSession::finished, this, &ScannerAcquisition::acquisitionOver);
    session->open(m_chosen, m_remembered);
}

void ScannerAcquisition::showSettings(QList<Scanner::SettingChoice> settings) {
    const ScannerDialogTexts texts = dialogTexts();
    // The three known settings are titled in the user's language; any other shows its raw name.
    for (Scanner::SettingChoice& s : settings) {
        if (s.name == "source")
            s.title = texts.source;
        else if (s.name == "mode")
            s.title = texts.mode;
        else if (s.name == "resolution")
            s.title = texts.resolution;
        else
            s.title = QString::fromUtf8(s.name);
    }
    auto* dialog = new Scanner::SettingsDialog(settings, texts, m_dialogParent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    m_settings = dialog;
    connect(dialog, &QDialog::accepted, this, [this, dialog, settings] {
        const QStringList values = dialog->values();
        ScannerProtocol::Values chosen;
        // values() follows the order of `settings`, so index i pairs each value with its name;
        // each value replaces an older remembered one of the same name, and the next capture opens
        // with it.
        for (qsizetype i = 0; i < settings.size(); ++i) {
            const std::string name = settings[i].name.toStdString();
            const std::string value = values[i].toStdString();
            chosen.emplace_back(name, value);
            std::erase_if(m_remembered, [&name](const auto& v) { return v.first == name; });
            m_remembered.emplace_back(name, value);
        }
        if (m_session)
            m_session->scan(chosen);
    });
    // Rejecting the settings cancels the whole capture.
    connect(dialog, &QDialog::rejected, this, [this] {
        if (m_session)
            m_session->cancel();
    });
    dialog->open();
}

// Both dialogs are detached before they close or hide, so their cancel handlers cannot reach an
// ended session. A lost worker is always reported; otherwise a message shows only when no page
// came, chosen by how it ended, e.g. Done with no page reports a failed transfer. finished is
// emitted in every case.
void ScannerAcquisition::acquisitionOver(SessionEnd how) {
    if (m_session)
        retire(m_session);
    if (m_settings) {
        m_settings->disconnect(this);
        m_settings->close();
    }
    if (m_progress) {
        m_progress->disconnect(this);
        m_progress->hide();
        m_progress->deleteLater();
    }
    m_acquiring = false;
    // Pages already taken are kept, whatever became of the ones after them.
    if (how == SessionEnd::WorkerLost)
        tell(Lang::TextKey::UnexpectedError);
    else if (m_lastPage.isNull())
        switch (how) {
        case SessionEnd::OpenFailed:
            tell(Lang::TextKey::ScannerOpenFailed);
            break;
        case SessionEnd::Done:
        case SessionEnd::StartFailed:
            tell(Lang::TextKey::ScannerTransferFailed);
            break;
        case SessionEnd::Interrupted:
        case SessionEnd::Cancelled:
        case SessionEnd::WorkerLost:
            tell(Lang::TextKey::ScanCancelled);
            break;
        }
    emit finished(m_lastPage);
}

ScannerDialogTexts ScannerAcquisition::dialogTexts() const {
    return scannerDialogTexts(m_texts);
}

void ScannerAcquisition::tell(Lang::TextKey key) {
    // open() shows the box window-modal and returns at once; the box deletes itself when closed.
    auto* box = new QMessageBox(QMessageBox::NoIcon, m_messageTitle, m_texts.text(key), QMessageBox::Ok,
                                m_dialogParent);
    box->setObjectName(QStringLiteral("scannerMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace glanzer
