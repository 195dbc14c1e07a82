#pragma once

#include "mail/mail_host.h"
#include "platform/registry.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <memory>

class Desktop;
class KeyWatch;
class ScreenGrabber;

class PictureBox;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QRadioButton;
class QScrollBar;
class QStatusBar;
class QTabBar;
class QTimer;
class QToolBar;
class QTreeWidget;

// The main window: the commands, the choice of capture kind, the viewer, and the
// program-wide state the other windows read and write.
//
// Its behaviour is split by subject over several files (form1_*.cpp); each only wires
// events to the logic of its library.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence, run once before the window is first shown. A failing step
    // is skipped and the next one runs.
    void Form_Load();

    // Commands.
    void capture();
    void erase();
    void save();
    void printe();
    void showMailDialog();
    void showOptions();
    void showHelp();
    void showAbout();
    void langage();

    // The toolbar's click, by the button's key ("capture", "erase", …). Unknown keys do nothing.
    void TB1_ButtonClick(const QString& key);
    // Shows the frame of the selected tab and sets the "erase" button's state.
    void TS1_Click();

    // Toolbar button by its number, counted from 1 with the separators.
    QAction* button(int number) const { return m_buttons.at(static_cast<size_t>(number - 1)); }

    // --- Program-wide state (hidden in the window) ---
    QString replogiciel;
    QString presencecapture;
    QString Label14 = QStringLiteral("Label14");
    QStringList List1;   // language names of the language file
    QStringList List2;   // "Fnnn=text" lines of the selected language
    int List1Index = -1; // the selected language in List1
    QString Text6;       // the text found by the last lookup
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo3 = nullptr;
    QTreeWidget* lstFiles = nullptr;
    QString txtDestinataire;
    QString txtObjet;
    QString txtBody;

    // Mail state, read from the settings at start-up.
    QString smtpServer;
    QString senderAddress;
    quint8 recipientCount = 1;
    quint8 attachmentCount = 0;

    RegistryAccess sReg;

    // --- Visible controls ---
    QToolBar* TB1 = nullptr;
    QTabBar* TS1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QRadioButton* Option4 = nullptr;
    std::array<QLabel*, 4> optionIcons{}; // Picture3 … Picture6
    QWidget* Picture2 = nullptr;          // the viewport
    PictureBox* Picture1 = nullptr;       // the current capture
    QScrollBar* VScroll1 = nullptr;
    QScrollBar* HScroll1 = nullptr;

    // Menus and their entries.
    QMenu* fich = nullptr;
    QAction* comm = nullptr;
    QAction* enreg = nullptr;
    QAction* prints = nullptr;
    QAction* quit = nullptr;
    QAction* options = nullptr;
    QMenu* langue = nullptr;
    QList<QAction*> langues;
    QMenu* aid = nullptr;
    QAction* aide = nullptr;
    QAction* ap = nullptr;

    // --- Capture sequence ---
    QTimer* Timer1 = nullptr; // capture delay, 500 ms
    QTimer* Timer2 = nullptr; // key-combination poll, 1 ms
    int delayTicks = 0;

    // The other windows, closed in this order when the program ends.
    QPointer<QWidget> Form2;
    QPointer<QWidget> Form3;
    QPointer<QWidget> Form4;
    QPointer<QWidget> Form5;
    QPointer<QWidget> frmAbout;

    // The help page on the maker's site.
    static QUrl helpUrl();

    // --- Scanner (form1_scanner.cpp) ---
    // Opens the chosen scanner source; false (after its message) when it cannot be opened.
    bool OpenScanner();
    // Acquires into scannerTempFile(); false (after its message) when nothing was stored.
    bool AcquireToFile(bool showInterface);
    // The temporary bitmap the scanner writes and the capture tick loads.
    QString scannerTempFile() const;
    // A click on the scanner option: lets the user choose the scanner source.
    void Option4_Click();

    // --- Region overlay (form1_region.cpp) ---
    // Shows the region overlay over a frozen picture of the screen.
    void showRegionOverlay();

    // --- Viewer ---
    // Sets the scroll bars' ranges from the picture now in Picture1; false when they cannot be set.
    bool setScrollRanges();

    // --- Members added by the capture and viewer code ---
    // Twips the picture moves for one unit of HScroll1 and VScroll1 (more than one for
    // pictures too large for the bars' 16-bit values).
    int hScrollTwipsPerStep = 1;
    int vScrollTwipsPerStep = 1;
    void setUpViewer();
    void HScroll1_Change();
    void VScroll1_Change();
    // A click on the picture: the full-screen view.
    void Picture1_Click();

    // --- Members added by the region overlay code ---

    // --- Members added by the output code ---
    // The save dialog's filter entry chosen last time, counted from 1; kept for the next save.
    int saveFilterIndex = 1;
    // Shows why a file could not be written.
    void showSaveFailure(const QString& file, const QString& reason);

    // --- Members added by the mail code ---
    QTcpSocket* Winsockmail = nullptr; // the SMTP client's connection, made with the first dialog
    AttachmentList attachmentList;     // the files of the mail being sent
    quint16 smtpPort = 25;             // the SMTP server's port; only tests point it elsewhere
    // What the send dialog reaches on this window.
    MailHost mailHost();

    // --- Members added by the language code ---
    // The language file; looked up beside the program, then in the data folders, when left empty.
    QString languageFile;
    // Loads into List2 the entries of the language selected in List1.
    void valeur();
    // Selects entry `index` of List1 (as a click on it would), which loads its entries.
    void selectLanguage(int index);

    // --- Members added by the about code ---

protected:
    // The exit sequence: asks for confirmation, then closes the other windows and this one.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildClientArea();
    void buildHiddenState();
    void fillKeyLists();

    // Language (form1_lang.cpp).
    void lectlangue();
    void chooseStartupLanguage();
    void langues_Click(int index);
    QString LookUpText(const QString& key, const QString& fallback);

    // Capture sequence (form1_capture.cpp).
    void setUpCapture();
    void Timer1_Timer();
    void Timer2_Timer();

    std::array<QAction*, 10> m_buttons{};
    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<ScreenGrabber> m_screenGrabber;
    // Keys held anywhere on the desktop; Timer2 runs only while one is down.
    std::unique_ptr<KeyWatch> m_keyWatch;
};
