#pragma once

#include "app/backends.h"
#include "edit/editor.h"
#include "mail/mail_settings.h"
#include "platform/settings_store.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <optional>

class QAction;
class QFileDialog;
class QMenu;
class QMessageBox;
class QPrintDialog;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTabBar;
class QTimer;
class QToolBar;

namespace glanzer {

class AboutBox;
class CaptureSequence;
class CurrentCapture;
class FullScreenView;
class LanguageTexts;
class MailDialog;
class OptionsDialog;
class ScannerAcquisition;
class ToolStrip;
class ViewerPane;
struct KeyCombination;

// The main window: the commands, the choice of capture kind and the viewer. It owns the parts
// that hold the program's state (the capture sequence, the current capture, the texts) and
// wires the user's actions to them.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(Backends backends, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence, run once before the window is first shown: the settings and their
    // defaults, the key combination, the languages. A failing step is skipped.
    void load();

    // Brings the window forward, restored if it was minimised. On Wayland the desktop lets it come
    // forward with the activation token of the start that asked; without one it asks for attention.
    void raiseWindow(const QString& activationToken = QString());
    // Shows `picture` on the viewer tab, as a capture just taken.
    void showPicture(const QImage& picture);

    // Commands.
    void startCapture();
    void eraseCapture();
    void saveCapture();
    void printCapture();
    // Puts the capture on the clipboard; a clipboard another program keeps is told.
    void copyCapture();
    void openMailDialog();
    // Asks for a picture file and opens it as the capture.
    void openPictureFile();
    // Opens the picture in `path` as the capture; a file that is no picture Glanzer takes is
    // refused with a message and the capture shown stays.
    void openPicture(const QString& path);
    void openOptions();
    void openHelp();
    void openAbout();

    CurrentCapture& currentCapture() { return *m_capture; }
    Editor& editor() { return *m_editor; }
    // The capture with its marks burnt in: the one picture that is saved, printed, mailed and
    // copied.
    QImage outgoingPicture() const;
    CaptureSequence& captureSequence() { return *m_sequence; }
    LanguageTexts& texts() { return *m_texts; }
    const MailSettings& mailSettings() const { return m_mailSettings; }

    // The user guide in the selected language, the French one when it has none; empty when
    // neither is installed.
    QString helpPagePath() const;

protected:
    // The exit sequence: asks for confirmation, then closes the other windows and this one. The
    // question answers by signal; until then the window stays.
    void closeEvent(QCloseEvent* event) override;

private:
    // The desktop binds the capture's shortcut (its portal, or its own settings): the program
    // hears no keys of its own.
    bool desktopOwnsShortcut() const { return m_backends.shortcut || m_backends.shortcutFromDesktop; }
    void buildMenus();
    void buildToolbar();
    // The view menu's marks follow the viewer's zoom.
    void showZoom();
    void buildClientArea();
    // The window's least size: its designed one, larger where the texts in force need more.
    void keepTextsWhole();
    void showSelectedTab();
    void showCaptureKinds();

    void createSettings();
    // The settings file exists but cannot be read: the user learns that the defaults are used.
    void reportUnreadableSettings();
    void setCombination(const KeyCombination& combination);
    void buildLanguageMenu();
    void pickLanguage(int index);
    void applyTexts();

    void scanPage();
    // The kind and the delay as stored last; from then on each choice is stored.
    void restoreCaptureChoices();
    // With a delay the window stays to count down, and steps aside only for the last half second.
    void startCountdown(int seconds);
    void countdownTick();
    void captureOver();
    // The capture under way gave no picture: the one shown before it comes back.
    void restorePictureBeforeCapture();
    void openFullScreenView();
    void showSaveFailure(const QString& file, const QString& reason);
    // A warning box named `name`, answered by its Ok alone.
    void showMessage(const QString& name, const QString& text);
    // Asks whether to quit; Ok closes the window for real.
    void askToExit();

    Backends m_backends;
    SettingsStore m_settings;
    LanguageTexts* m_texts = nullptr;
    CurrentCapture* m_capture = nullptr;
    CaptureSequence* m_sequence = nullptr;
    std::unique_ptr<ScannerAcquisition> m_scanner;

    QToolBar* m_toolbar = nullptr;
    QAction* m_captureButton = nullptr;
    QAction* m_eraseButton = nullptr;
    QAction* m_saveButton = nullptr;
    QAction* m_printButton = nullptr;
    QAction* m_copyButton = nullptr;
    QAction* m_mailButton = nullptr;
    QAction* m_helpButton = nullptr;
    QAction* m_quitButton = nullptr;

    QMenu* m_fileMenu = nullptr;
    QAction* m_startCaptureAction = nullptr;
    QAction* m_openPictureAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_printAction = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_removeAnnotationsAction = nullptr;
    QAction* m_quitAction = nullptr;
    QMenu* m_viewMenu = nullptr;
    QAction* m_fitAction = nullptr;
    QAction* m_actualSizeAction = nullptr;
    QAction* m_optionsAction = nullptr;
    QMenu* m_languageMenu = nullptr;
    QList<QAction*> m_languageActions;
    QMenu* m_helpMenu = nullptr;
    QAction* m_helpAction = nullptr;
    QAction* m_aboutAction = nullptr;

    QTabBar* m_tabs = nullptr;
    QWidget* m_captureKindFrame = nullptr;
    QRadioButton* m_screenKind = nullptr;
    QRadioButton* m_windowKind = nullptr;
    QRadioButton* m_regionKind = nullptr;
    QRadioButton* m_scannerKind = nullptr;
    QLabel* m_delayLabel = nullptr;
    QSpinBox* m_delayField = nullptr;
    QLabel* m_secondsLabel = nullptr;
    ViewerPane* m_viewer = nullptr;
    Editor* m_editor = nullptr;
    ToolStrip* m_toolStrip = nullptr;
    QTimer* m_countdown = nullptr;
    int m_secondsLeft = 0;

    // Read at start-up, and again each time the options are stored.
    MailSettings m_mailSettings;
    // From the start of a capture to its picture, its cancel or the scanner's turn.
    bool m_captureUnderWay = false;
    // Another program holds the key combination too.
    bool m_combinationShared = false;
    // The capture shown when the current one started, while it is under way.
    std::optional<QImage> m_pictureBeforeCapture;
    Editor::Marks m_marksBeforeCapture;
    // The save dialog's filter chosen last, kept for the next save.
    int m_saveFilterIndex = 1;

    QPointer<OptionsDialog> m_options;
    QPointer<FullScreenView> m_fullScreen;
    QPointer<MailDialog> m_mail;
    QPointer<AboutBox> m_about;
    // One of each at a time; a closed one waits for its deletion.
    QPointer<QFileDialog> m_saveDialog;
    QPointer<QFileDialog> m_openDialog;
    QPointer<QPrintDialog> m_printDialog;
    QPointer<QMessageBox> m_exitQuestion;
    // Ok was pressed in the exit question: the next close event is the real one.
    bool m_exitConfirmed = false;
};

} // namespace glanzer
