/*
 * Builds the About dialog and keeps each child widget in a public member. The constructor makes
 * the labels, two link labels, the etched rule (its two frames stored in Line1) and the two
 * buttons, sized to a shared width, and fixes the dialog at its layout's size. The link handlers
 * open the web and mail URLs through m_desktop. The system-information button calls StartSysInfo,
 * which reads two values through GetKeyValue, lets SysInfo::chooseProgram pick a program, and
 * shows a modal message when none starts. showEvent centres the dialog on its screen.
 */
#include "about/frm_about.h"

#include "about/link_label.h"
#include "about/sys_info.h"
#include "about/version_line.h"
#include "maker.h"
#include "platform/desktop.h"
#include "platform/registry.h"
#include "version.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Returns a centred, named label owned by `parent`, deleted with it.
QLabel* centredLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A solid strip: auto-fill paints the palette's Window colour, and the fixed height is its
// thickness. The layout sets the width.
QFrame* ruleLine(const char* name, const QColor& colour, int height, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, colour);
    line->setPalette(p);
    line->setFixedHeight(height);
    return line;
}

// An etched rule: a grey one-pixel line over a white two-pixel one, at the same height.
QWidget* etchedRule(std::array<QFrame*, 2>& lines, QWidget* parent) {
    // Two pixels high, the height of the white line underneath.
    auto* rule = new QWidget(parent);
    rule->setFixedHeight(2);
    // The white line is made first so the grey one lies over its top pixel.
    lines[1] = ruleLine("Line1_1", Qt::white, 2, rule);
    lines[0] = ruleLine("Line1_0", Qt::gray, 1, rule);
    auto* layout = new QGridLayout(rule);
    layout->setContentsMargins(0, 0, 0, 0);
    // Same cell, both top-aligned: the grey pixel covers the white line's top pixel.
    layout->addWidget(lines[1], 0, 0, Qt::AlignTop);
    layout->addWidget(lines[0], 0, 0, Qt::AlignTop);
    return rule;
}

} // namespace

// m_desktop is kept by reference; the link and program calls go through it.
frmAbout::frmAbout(const QString& productName, Desktop& desktop, QWidget* parent)
    : QDialog(parent)
    , m_desktop(desktop) {
    setObjectName(QStringLiteral("frmAbout"));
    // A fixed dialog border without minimise or maximise box; as a dialog of the main window it
    // stays out of the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QGuiApplication::applicationDisplayName());

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setFixedSize(32, 32);
    picIcon->setPixmap(windowIcon().pixmap(32, 32));

    lblTitle = centredLabel(productName, "lblTitle", this);
    QFont titleFont(QStringLiteral("MS Sans Serif"), 24, QFont::Bold);
    titleFont.setStyleHint(QFont::SansSerif);
    lblTitle->setFont(titleFont);
    // The version line reads like "Version 1.3.0".
    lblVersion =
        centredLabel(versionLine(Version::major, Version::minor, Version::revision), "lblVersion", this);
    lblDescription = centredLabel(QString::fromUtf16(Maker::description), "lblDescription", this);

    // Each link shows a fixed caption followed by the maker's text. Only the text behind the
    // caption goes into the URL.
    Label6 = new LinkLabel(QStringLiteral("Site Web : ") + QString::fromUtf16(Maker::webSite), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setAlignment(Qt::AlignCenter);
    Label1 = new LinkLabel(QStringLiteral("E-Mail :  ") + QString::fromUtf16(Maker::mailAddress), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    // Each link calls a slot that rebuilds its URL through webSiteUrl or mailUrl.
    connect(Label6, &LinkLabel::clicked, this, &frmAbout::Label6_Click);
    connect(Label1, &LinkLabel::clicked, this, &frmAbout::Label1_Click);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    // OK closes the dialog; as the default button it also answers Enter.
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);
    cmdSysInfo = new QPushButton(QStringLiteral("&Infos système..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    // Both buttons take the wider size hint: hints of 75 and 110 make both 110 wide. The width is
    // measured once, so a caption changed later does not resize them.
    const int buttonWidth = std::max(cmdOK->sizeHint().width(), cmdSysInfo->sizeHint().width());
    cmdOK->setFixedWidth(buttonWidth);
    cmdSysInfo->setFixedWidth(buttonWidth);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(lblTitle);
    texts->addWidget(lblVersion);
    texts->addWidget(lblDescription);
    texts->addSpacing(8);
    texts->addWidget(Label6);
    texts->addWidget(Label1);

    auto* top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    top->addSpacing(44);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    auto* bottom = new QHBoxLayout;
    // The stretch pushes the buttons to the right edge.
    bottom->addStretch(1);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);
    layout->addLayout(top);
    // Fills Line1 with the two frames. They belong to the rule widget, and through it to the
    // dialog.
    layout->addWidget(etchedRule(Line1, this));
    layout->addLayout(bottom);
    // Fixes the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Centres the widget's geometry on the available area's centre. A 400 by 200 dialog on a 1920 by
// 1040 area moves to (760, 420). With no screen, it stays where the base class placed it.
void frmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen rather than over the main window.
    if (const QScreen* s = screen()) {
        QRect frame = geometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Static, so the URL can be built without a dialog. It is rebuilt from the maker's text on each
// call.
QUrl frmAbout::webSiteUrl() {
    return QUrl(QString::fromUtf16(Maker::webSite));
}

// The address behind a mailto: scheme, so the desktop opens a mail program.
QUrl frmAbout::mailUrl() {
    return QUrl(QStringLiteral("mailto:") + QString::fromUtf16(Maker::mailAddress));
}

// A link with no handler behind it shows nothing.
void frmAbout::Label6_Click() {
    m_desktop.openUrl(webSiteUrl());
}

void frmAbout::Label1_Click() {
    m_desktop.openUrl(mailUrl());
}

// The button slot only passes on to the public StartSysInfo, which can also be called directly.
void frmAbout::cmdSysInfo_Click() {
    StartSysInfo();
}

// A fresh RegistryAccess per call, with root and path joined by one backslash. Checking
// ValueExists first makes a missing value give none without a read.
std::optional<QString> frmAbout::GetKeyValue(const QString& root, const QString& keyPath,
                                             const QString& valueName) {
    RegistryAccess store;
    store.setKeyPath(root + u'\\' + keyPath);
    if (!store.ValueExists(valueName))
        return std::nullopt;
    // valueText gives none for a value over 1024 UTF-8 bytes and drops one trailing NUL.
    return SysInfo::valueText(store.ReadValue(valueName));
}

void frmAbout::StartSysInfo() {
    // Order: the program value, then the folder value plus the program file name, then the desktop
    // programs found on PATH.
    const std::optional<QString> program = SysInfo::chooseProgram(
        GetKeyValue(SysInfo::rootKey, SysInfo::programKey, SysInfo::programValue),
        GetKeyValue(SysInfo::rootKey, SysInfo::folderKey, SysInfo::folderValue),
        [](const QString& path) { return QFileInfo::exists(path); },
        [](const QString& name) { return QStandardPaths::findExecutable(name); });
    // A chosen program that fails to start is not replaced by another.
    if (program && m_desktop.startProgram(*program))
        return;
    // A stack box run by exec(). StartSysInfo waits in a nested event loop until OK, and the box
    // is destroyed on return.
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("Les informations système ne sont pas disponibles actuellement"),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("sysInfoUnavailable"));
    box.exec();
}
