/*
 * Builds the About dialog. Helper functions make the centred labels, link labels and an etched
 * rule. The constructor stacks the title, version, description and two links beside the window
 * icon, then puts the rule and a right-aligned column of OK and system-information buttons below
 * them. Links and the system-information program are reached only through the Desktop reference in
 * m_desktop. showEvent centres the dialog on its screen on every show. startSystemInfo reads two
 * settings-store values through storedText, lets SysInfo::chooseProgram pick a program, and opens
 * a non-modal message box when nothing starts.
 */
#include "about/about_box.h"

#include "about/link_label.h"
#include "about/sys_info.h"
#include "about/version_line.h"
#include "maker.h"
#include "platform/desktop.h"
#include "platform/settings_store.h"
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
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace glanzer {

namespace {

// Returns a label owned by `parent`, so Qt deletes it with the dialog. The name is converted as
// Latin-1, so only plain ASCII names are passed.
QLabel* centredLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Same as centredLabel, but the label also emits clicked when clicked.
LinkLabel* centredLink(const QString& text, const char* name, QWidget* parent) {
    auto* link = new LinkLabel(text, parent);
    link->setObjectName(QLatin1String(name));
    link->setAlignment(Qt::AlignCenter);
    return link;
}

// A solid strip of `colour`. Auto-fill paints the palette's Window colour over the whole frame,
// and the fixed height is its thickness in pixels. The width comes from the layout that holds it.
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
QWidget* etchedRule(QWidget* parent) {
    // Two pixels high, the height of the white line. Anything taller would show a gap under the
    // pair.
    auto* rule = new QWidget(parent);
    rule->setObjectName(QStringLiteral("etchedRule"));
    rule->setFixedHeight(2);
    // The white line is made first so the grey one lies over its top pixel.
    QFrame* light = ruleLine("ruleLightLine", Qt::white, 2, rule);
    QFrame* shadow = ruleLine("ruleShadowLine", Qt::gray, 1, rule);
    auto* layout = new QGridLayout(rule);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both lines share cell (0, 0). AlignTop keeps the one-pixel grey line at the top of the
    // two-pixel row instead of centring it, so only the white line's bottom pixel shows.
    layout->addWidget(light, 0, 0, Qt::AlignTop);
    layout->addWidget(shadow, 0, 0, Qt::AlignTop);
    return rule;
}

// The text of `valueName` under `root`\`keyPath` in the settings store; none when the value
// cannot be read (missing key or value, or too long for the lookup's buffer).
std::optional<QString> storedText(const QString& root, const QString& keyPath, const QString& valueName) {
    // A fresh store for each lookup. Root and path are joined by one backslash: for example,
    // HKEY_LOCAL_MACHINE and SOFTWARE\X give HKEY_LOCAL_MACHINE\SOFTWARE\X.
    SettingsStore store;
    store.setKeyPath(root + u'\\' + keyPath);
    if (!store.contains(valueName))
        return std::nullopt;
    // Checking contains first makes a missing value give none without a read.
    return SysInfo::valueText(store.read(valueName));
}

} // namespace

// Of `texts`, only the unavailable message is kept, because startSystemInfo needs it after
// construction. The other texts are used here only.
AboutBox::AboutBox(const QString& productName, Desktop& desktop, QWidget* parent, const AboutTexts& texts)
    : QDialog(parent)
    , m_desktop(desktop)
    , m_systemInfoUnavailable(texts.systemInfoUnavailable) {
    setObjectName(QStringLiteral("aboutBox"));
    // A fixed dialog border without minimise or maximise box; as a dialog of the main window it
    // stays out of the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QGuiApplication::applicationDisplayName());

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("iconLabel"));
    icon->setFixedSize(32, 32);
    // Drawn at 32 by 32 from the dialog's window icon, matching the label's fixed size.
    icon->setPixmap(windowIcon().pixmap(32, 32));

    QLabel* title = centredLabel(productName, "titleLabel", this);
    // The family is asked for by name. The SansSerif style hint lets Qt substitute another
    // sans-serif face where that family is missing.
    QFont titleFont(QStringLiteral("MS Sans Serif"), 24, QFont::Bold);
    titleFont.setStyleHint(QFont::SansSerif);
    title->setFont(titleFont);
    QLabel* version =
        centredLabel(versionLine(Version::major, Version::minor, Version::revision), "versionLabel", this);
    QLabel* description = centredLabel(texts.description, "descriptionLabel", this);

    // Copied into the lambdas below, so each click builds its URL from these copies. The shown
    // caption text never goes into the URL.
    const QString webSite = QString::fromUtf16(Maker::webSite);
    const QString mailAddress = QString::fromUtf16(Maker::mailAddress);
    LinkLabel* webSiteLink = centredLink(texts.webSite + webSite, "webSiteLink", this);
    LinkLabel* mailLink = centredLink(texts.mail + mailAddress, "mailLink", this);
    // A link with no handler behind it shows nothing.
    connect(webSiteLink, &LinkLabel::clicked, this, [this, webSite] { m_desktop.openUrl(QUrl(webSite)); });
    connect(mailLink, &LinkLabel::clicked, this,
            [this, mailAddress] { m_desktop.openUrl(QUrl(QStringLiteral("mailto:") + mailAddress)); });

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    // OK closes the dialog. As the default button it also answers Enter.
    connect(okButton, &QPushButton::clicked, this, &QWidget::close);
    auto* systemInfoButton = new QPushButton(texts.systemInfo, this);
    systemInfoButton->setObjectName(QStringLiteral("systemInfoButton"));
    connect(systemInfoButton, &QPushButton::clicked, this, &AboutBox::startSystemInfo);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(6);
    lines->addWidget(title);
    lines->addWidget(version);
    lines->addWidget(description);
    lines->addSpacing(8);
    lines->addWidget(webSiteLink);
    lines->addWidget(mailLink);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(lines, 1);
    top->addSpacing(44);

    // One column: both buttons as wide as the wider caption needs.
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(okButton);
    buttons->addWidget(systemInfoButton);
    auto* bottom = new QHBoxLayout;
    // The stretch pushes the button column against the right margin.
    bottom->addStretch(1);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addWidget(etchedRule(this));
    layout->addLayout(bottom);
    // Fixes the dialog at its layout's size hint, so the user cannot resize it and it grows to fit
    // longer texts.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Runs after the base class on every show, when the size is final. alignedRect centres a rectangle
// of that size in the available area: a 400 by 200 dialog on a 1920 by 1040 area moves to (760,
// 420).
void AboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen rather than over the main window.
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry())
             .topLeft());
}

void AboutBox::startSystemInfo() {
    // The lambdas give chooseProgram the real file system and PATH search.
    const std::optional<QString> program = SysInfo::chooseProgram(
        storedText(SysInfo::rootKey, SysInfo::programKey, SysInfo::programValue),
        storedText(SysInfo::rootKey, SysInfo::folderKey, SysInfo::folderValue),
        [](const QString& path) { return QFileInfo::exists(path); },
        [](const QString& name) { return QStandardPaths::findExecutable(name); });
    // A chosen program that fails to start is not swapped for another; the message follows
    // instead.
    if (program && m_desktop.startProgram(*program))
        return;
    // open() shows the box window-modal without blocking in a nested loop. WA_DeleteOnClose frees
    // it once it closes.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                                m_systemInfoUnavailable, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("systemInfoUnavailable"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace glanzer
