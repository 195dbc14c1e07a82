#include "capture/scanner_acquisition.h"

#include "lang/language_texts.h"
#include "platform/scanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>

namespace {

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
const QString diskFullKey = QStringLiteral("F151");
const QString diskFull = QStringLiteral("Impossible d'enregistrer. disque plein ?");

} // namespace

ScannerAcquisition::ScannerAcquisition(ScannerDevice& device, const LanguageTexts& texts,
                                       QWidget* dialogParent, QString messageTitle)
    : m_device(device)
    , m_texts(texts)
    , m_dialogParent(dialogParent)
    , m_messageTitle(std::move(messageTitle)) {}

void ScannerAcquisition::chooseSource() {
    m_device.setDialogTexts(dialogTexts());
    switch (m_device.chooseSource(m_dialogParent)) {
    case ScannerResult::Done:
        return;
    case ScannerResult::Cancelled:
        tell(choiceCancelledKey, choiceCancelled);
        return;
    case ScannerResult::Interrupted:
    case ScannerResult::Failed:
        tell(choiceFailedKey, choiceFailed);
        return;
    }
}

ScannerCapture ScannerAcquisition::acquire() {
    m_device.setDialogTexts(dialogTexts());
    if (m_device.open() != ScannerResult::Done) {
        tell(openFailedKey, openFailed);
        return {};
    }
    if (m_device.prepare() != ScannerResult::Done) {
        tell(transferFailedKey, transferFailed);
        m_device.close();
        return {};
    }
    ScannerCapture capture{.scannerReady = true, .picture = std::nullopt};
    acquireToFile();
    const QString path = pagePath();
    QImage page;
    if (page.load(path, "BMP") && QFile::remove(path))
        capture.picture = page;
    return capture;
}

void ScannerAcquisition::acquireToFile() {
    // A bitmap left by an earlier acquisition must not pass for this one's.
    const QString path = pagePath();
    QFile::remove(path);

    if (m_device.start(m_dialogParent, true) != ScannerResult::Done) {
        tell(transferFailedKey, transferFailed);
        m_device.close();
        return;
    }
    switch (m_device.waitForFirstPage()) {
    case ScannerResult::Done:
        break;
    case ScannerResult::Cancelled:
    case ScannerResult::Interrupted:
        tell(cancelledKey, cancelled);
        m_device.close();
        return;
    case ScannerResult::Failed:
        // The scanner refused to start once its settings were chosen.
        tell(transferFailedKey, transferFailed);
        m_device.close();
        return;
    }
    while (const std::unique_ptr<ScannedPage> page = m_device.nextPage()) {
        QCoreApplication::processEvents();
        if (!Scanner::saveAsBmp(*page, path))
            tell(diskFullKey, diskFull);
    }
    m_device.close();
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

QString ScannerAcquisition::pagePath() {
    if (!m_folder)
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/glanzer-XXXXXX"));
    if (!m_folder->isValid())
        return {};
    return QDir(m_folder->path()).filePath(QStringLiteral("Temp.bmp"));
}

void ScannerAcquisition::tell(const QString& key, const QString& french) {
    QMessageBox box(QMessageBox::NoIcon, m_messageTitle, m_texts.lookUp(key, french), QMessageBox::Ok,
                    m_dialogParent);
    box.setObjectName(QStringLiteral("scannerMessage"));
    box.exec();
}
