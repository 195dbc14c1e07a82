/*
 * Builds the three scanner dialogs and the translated texts they show. DeviceDialog lists devices
 * in a tree whose third column is the name chosenName returns; SettingsDialog makes one editor per
 * setting, a spin box for a numeric range or a combo box for choices, and values() reads them back
 * in that order; ProgressDialog shows the page number and a bar that turns busy when the length is
 * unknown. All three take their buttons from buttonBox.
 */
#include "capture/scanner_dialogs.h"

#include "lang/language_texts.h"
#include "lang/list_width.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace glanzer {

// Each field is read once from one language key, so a returned copy does not follow later language
// changes.
ScannerDialogTexts scannerDialogTexts(const LanguageTexts& texts) {
    ScannerDialogTexts t;
    t.sourceTitle = texts.text(Lang::TextKey::SelectSource);
    t.vendor = texts.text(Lang::TextKey::Vendor);
    t.model = texts.text(Lang::TextKey::Model);
    t.name = texts.text(Lang::TextKey::DeviceName);
    t.select = texts.text(Lang::TextKey::Select);
    t.cancel = texts.text(Lang::TextKey::ScannerCancel);
    t.scan = texts.text(Lang::TextKey::Scan);
    t.source = texts.text(Lang::TextKey::ScanSource);
    t.mode = texts.text(Lang::TextKey::ScanMode);
    t.resolution = texts.text(Lang::TextKey::ScanResolution);
    t.progressTitle = texts.text(Lang::TextKey::Acquisition);
    t.pageProgress = texts.text(Lang::TextKey::PageProgress);
    return t;
}

namespace Scanner {

namespace {

// Buttons of our own: Qt gives its standard buttons its own texts again whenever the language
// changes. `accept` empty: a Cancel button only.
QDialogButtonBox* buttonBox(const QString& accept, const QString& cancel, QWidget* parent,
                            QPushButton** acceptButton = nullptr) {
    // The accept button is made the default so Enter accepts; a caller that must enable or disable
    // it gets it through acceptButton.
    auto* buttons = new QDialogButtonBox(parent);
    if (!accept.isEmpty()) {
        QPushButton* button = buttons->addButton(accept, QDialogButtonBox::AcceptRole);
        button->setDefault(true);
        if (acceptButton)
            *acceptButton = button;
    }
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    return buttons;
}

} // namespace

DeviceDialog::DeviceDialog(const QString& current, const ScannerDialogTexts& texts, QWidget* parent)
    : QDialog(parent)
    , m_current(current)
    , m_list(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("scannerSourceDialog"));
    setWindowTitle(texts.sourceTitle);
    m_list->setObjectName(QStringLiteral("deviceList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({texts.vendor, texts.model, texts.name});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // Select starts disabled and then follows whether a row is current, so accepting needs a
    // chosen row; a double-click on a row accepts at once.
    QDialogButtonBox* buttons = buttonBox(texts.select, texts.cancel, this, &m_select);
    m_select->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { m_select->setEnabled(item != nullptr); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

void DeviceDialog::setDevices(const QList<DeviceEntry>& devices) {
    // Clearing first lets the list be filled again. A row becomes current if it names the current
    // device or if none is current yet: for names a, b, c with current b, a is taken first and
    // then replaced by b.
    m_list->clear();
    for (const DeviceEntry& d : devices) {
        auto* item = new QTreeWidgetItem(m_list, {d.vendor, d.model, d.name});
        if (d.name == m_current || m_list->currentItem() == nullptr)
            m_list->setCurrentItem(item);
    }
}

QString DeviceDialog::chosenName() const {
    const QTreeWidgetItem* item = m_list->currentItem();
    // Column 2 is the name column, as set up in the constructor.
    return item ? item->text(2) : QString();
}

SettingsDialog::SettingsDialog(const QList<SettingChoice>& settings, const ScannerDialogTexts& texts,
                               QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("scannerSettings"));
    setWindowTitle(texts.scan);
    auto* form = new QFormLayout;
    for (const SettingChoice& s : settings) {
        QWidget* editor;
        // With no choices the setting is numeric; a current text that is no number gives 0, which
        // the range then clamps.
        if (s.choices.isEmpty()) {
            auto* spin = new QSpinBox(this);
            spin->setRange(s.minimum, s.maximum);
            spin->setValue(s.current.toInt());
            editor = spin;
        } else {
            auto* combo = new QComboBox(this);
            combo->addItems(s.choices);
            combo->setCurrentText(s.current);
            widenToEntries(*combo);
            editor = combo;
        }
        // Each editor is named after its setting, and m_editors keeps the order of `settings` for
        // values().
        editor->setObjectName(QString::fromLatin1(s.name));
        form->addRow(s.title, editor);
        m_editors << editor;
    }

    QDialogButtonBox* buttons = buttonBox(texts.scan, texts.cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QStringList SettingsDialog::values() const {
    QStringList values;
    for (QWidget* editor : m_editors) {
        // Every editor that is not a spin box was created as a combo box, so the cast holds.
        if (auto* spin = qobject_cast<QSpinBox*>(editor))
            values << QString::number(spin->value());
        else
            values << qobject_cast<QComboBox*>(editor)->currentText();
    }
    return values;
}

ProgressDialog::ProgressDialog(const ScannerDialogTexts& texts, QWidget* parent)
    : QDialog(parent)
    , m_pageProgress(texts.pageProgress)
    , m_label(new QLabel(this))
    , m_bar(new QProgressBar(this)) {
    setObjectName(QStringLiteral("scannerProgress"));
    setWindowTitle(texts.progressTitle);
    m_label->setObjectName(QStringLiteral("page"));
    // An empty accept text gives a Cancel button alone.
    QDialogButtonBox* buttons = buttonBox({}, texts.cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProgressDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
}

void ProgressDialog::setPage(int page) {
    // Every "%1" becomes the page number, and the bar stays busy until setProgress gives a length.
    m_label->setText(QString(m_pageProgress).replace(QStringLiteral("%1"), QString::number(page)));
    m_bar->setRange(0, 0);
}

void ProgressDialog::setProgress(qint64 done, qint64 total) {
    if (total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    // Per mille keeps the bar's int range safe for any page length.
    m_bar->setRange(0, 1000);
    // E.g. 3000000 of 12000000 bytes gives 250; qMin caps any count beyond the total at a full
    // bar.
    m_bar->setValue(static_cast<int>(qMin<qint64>(1000, done * 1000 / total)));
}

// Overridden so Cancel, Escape or closing the window only asks for a cancel: the dialog stays open
// until its owner hides it.
void ProgressDialog::reject() {
    emit cancelRequested();
}

} // namespace Scanner

} // namespace glanzer
