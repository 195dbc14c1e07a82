#include "capture/scanner_acquisition.h"

#include "capture/scanner_dialogs.h"
#include "lang/language_texts.h"

#include <QMessageBox>

namespace {

using Scanner::SessionEnd;

const QString openFailedKey = QStringLiteral("F123");
const QString openFailed = QStringLiteral("Impossible d'ouvrir la source de donnée");
const QString transferFailedKey = QStringLiteral("F124");
const QString transferFailed = QStringLiteral("Impossible d'initier le transfert");
const QString cancelledKey = QStringLiteral("F125");
const QString cancelled = QStringLiteral("Acquisition annulée");
const QString choiceCancelledKey = QStringLiteral("F126");
const QString choiceCancelled = QStringLiteral("L'utilisateur a annulé !");
const QString choiceFailedKey = QStringLiteral("F127");
const QString choiceFailed = QStringLiteral("Une erreur twain est survenue !");
const QString unexpectedKey = QStringLiteral("F128");
const QString unexpected = QStringLiteral("Erreur inatendue !");

} // namespace

ScannerAcquisition::ScannerAcquisition(QString worker, const LanguageTexts& texts, QWidget* dialogParent,
                                       QString messageTitle)
    : m_worker(std::move(worker))
    , m_texts(texts)
    , m_dialogParent(dialogParent)
    , m_messageTitle(std::move(messageTitle)) {}

ScannerAcquisition::~ScannerAcquisition() {
    // The dialogs belong to the window, which may outlive this object.
    delete m_sourceDialog;
    delete m_settings;
    delete m_progress;
}

Scanner::ScannerSession* ScannerAcquisition::newSession() {
    auto* session = new Scanner::ScannerSession(m_worker, this);
    session->setSilenceLimit(m_silenceLimit);
    return session;
}

void ScannerAcquisition::retire(Scanner::ScannerSession* session) {
    session->disconnect(this);
    if (!session->workerRunning()) {
        session->deleteLater();
        return;
    }
    connect(session, &Scanner::ScannerSession::workerEnded, session, &QObject::deleteLater);
}

void ScannerAcquisition::chooseSource() {
    if (m_worker.isEmpty()) {
        tell(choiceFailedKey, choiceFailed);
        return;
    }
    if (m_sourceDialog) {
        m_sourceDialog->raise();
        return;
    }
    const ScannerDialogTexts texts = dialogTexts();
    auto* dialog = new Scanner::DeviceDialog(m_chosen, texts, m_dialogParent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_sourceDialog = dialog;
    Scanner::ScannerSession* listing = newSession();
    m_listing = listing;

    connect(listing, &Scanner::ScannerSession::devicesListed, dialog,
            [this, dialog](const QList<Scanner::DeviceEntry>& devices) {
                if (!devices.isEmpty()) {
                    dialog->setDevices(devices);
                    return;
                }
                dialog->disconnect(this);
                dialog->close();
                tell(choiceFailedKey, choiceFailed);
            });
    connect(listing, &Scanner::ScannerSession::finished, this, [this, listing, dialog](SessionEnd how) {
        retire(listing);
        if (how != SessionEnd::WorkerLost || !dialog)
            return;
        dialog->disconnect(this);
        dialog->close();
        tell(unexpectedKey, unexpected);
    });
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QString chosen = dialog->chosenName();
        if (chosen.isEmpty()) {
            tell(choiceCancelledKey, choiceCancelled);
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
        tell(choiceCancelledKey, choiceCancelled);
    });
    dialog->open();
    listing->listDevices();
}

void ScannerAcquisition::acquire() {
    if (m_acquiring)
        return;
    if (m_worker.isEmpty()) {
        tell(openFailedKey, openFailed);
        emit finished({});
        return;
    }
    m_acquiring = true;
    m_lastPage = {};
    Scanner::ScannerSession* session = newSession();
    m_session = session;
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
    connect(dialog, &QDialog::rejected, this, [this] {
        if (m_session)
            m_session->cancel();
    });
    dialog->open();
}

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
        tell(unexpectedKey, unexpected);
    else if (m_lastPage.isNull())
        switch (how) {
        case SessionEnd::OpenFailed:
            tell(openFailedKey, openFailed);
            break;
        case SessionEnd::Done:
        case SessionEnd::StartFailed:
            tell(transferFailedKey, transferFailed);
            break;
        case SessionEnd::Interrupted:
        case SessionEnd::Cancelled:
        case SessionEnd::WorkerLost:
            tell(cancelledKey, cancelled);
            break;
        }
    emit finished(m_lastPage);
}

ScannerDialogTexts ScannerAcquisition::dialogTexts() const {
    ScannerDialogTexts texts;
    const auto translate = [this](QString& text, const char* key) {
        text = m_texts.lookUp(QLatin1String(key), text);
    };
    translate(texts.sourceTitle, "F139");
    translate(texts.vendor, "F140");
    translate(texts.model, "F141");
    translate(texts.name, "F142");
    translate(texts.select, "F143");
    translate(texts.cancel, "F144");
    translate(texts.scan, "F145");
    translate(texts.source, "F146");
    translate(texts.mode, "F147");
    translate(texts.resolution, "F148");
    translate(texts.progressTitle, "F149");
    translate(texts.pageProgress, "F150");
    return texts;
}

void ScannerAcquisition::tell(const QString& key, const QString& french) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, m_messageTitle, m_texts.lookUp(key, french),
                                QMessageBox::Ok, m_dialogParent);
    box->setObjectName(QStringLiteral("scannerMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
