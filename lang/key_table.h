#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace glanzer {

// The translatable texts: each by name, the language file's key that holds it, where it goes
// and its built-in French text.
namespace Lang {
Q_NAMESPACE

// Every text of the interface, named by its role. The key table binds each to its key in the
// language file and to its French text.
enum class TextKey {
    // Windows, dialogs and their messages.
    FileMenu,
    Save,
    Print,
    Quit,
    Help,
    About,
    CapturesTab,
    ViewerTab,
    CaptureKinds,
    ScreenKind,
    ActiveWindowKind,
    RegionKind,
    StartCapture,
    EraseCapture,
    SaveCapture,
    PrintCapture,
    LanguageMenu,
    QuitQuestion,
    Confirmation,
    Options,
    CaptureKeys,
    Cancel,
    ScannerKind,
    ScannerOpenFailed,
    ScannerTransferFailed,
    ScanCancelled,
    ScannerChoiceCancelled,
    ScannerChoiceFailed,
    UnexpectedError,
    MailSettings,
    SmtpServer,
    SenderAddress,
    MailCapture,
    CaptureName,
    Recipients,
    Subject,
    Send,
    EnterOptions,
    SaveFailure,

    // The scanner's dialogs.
    SelectSource,
    Vendor,
    Model,
    DeviceName,
    Select,
    ScannerCancel,
    Scan,
    ScanSource,
    ScanMode,
    ScanResolution,
    Acquisition,
    PageProgress,

    // A scanned page that cannot be written; the user guide (its file name in the language).
    DiskFull,
    HelpPage,
    HelpFailure,

    // The About box.
    AboutDescription,
    WebSite,
    MailAddress,
    SystemInfo,
    SystemInfoUnavailable,

    // The save dialog's file types and the name it offers.
    BitmapFiles,
    GifFiles,
    JpegFiles,
    PngFiles,
    UntitledName,

    // The SMTP session's and the attachment's failures.
    SmtpConnectionBroken,
    UnexpectedSocketError,
    ErrorNumber,
    SmtpConnectFailed,
    SmtpConnectionRefused,
    SenderRefused,
    RecipientRefusedStart,
    RecipientRefusedEnd,
    HeaderSendFailed,
    BodySendFailed,
    ReplyTooLong,
    ServerRefused,
    AttachmentFolderFailed,
    AttachmentPrepareFailed,
    AttachmentWriteFailed,

    // The mail connection and the send.
    Port,
    Security,
    NoSecurity,
    Login,
    Password,
    ClearTextWarning,
    PortInvalid,
    LoginInvalid,
    PasswordStoreFailed,
    PasswordReadFailed,
    PasswordQuestion,
    Connecting,
    SendProgress,
    SendDone,
    WaitingForKeyring,
    SaveMessage,
    MessageSaveFailure,
    EhloRefused,
    NoStartTls,
    StartTlsRefused,
    CredentialsRefused,
    AuthenticationRefused,
    NoKnownAuthMethod,
    CertificateUnknown,
    TrustCertificate,
    SecureConnectionFailed,
    StopSendQuestion,
    AttachmentSaveFailure,
    SenderHasControl,
    RecipientHasControl,
    CaptureNameMissing,
    CaptureNameInvalid,
    TooManyRecipients,
    SmtpUnreachable,
    SmtpConnectionLost,
    SendCancelled,
    CertificateSubject,
    CertificateIssuer,
    CertificateFingerprint,
    CheckNetwork,

    // The desktop's screenshot portal and shortcut.
    PortalCancelled,
    PortalRefused,
    PortalNoAnswer,
    NoPortal,
    NoSessionBus,
    PortalNotLocalFile,
    PortalNotPicture,
    PortalWrongSize,
    WholeScreenInstead,
    DesktopShortcutHint,
    CopyCommand,
    SettingsUnreadable,
    NoSmtpServer,
    NoSenderAddress,
    OnPort,
    ServerSilent,
    NoScannerFound,
    CopyCapture,
    ClipboardRefused,
    ViewMenu,
    FitToViewport,
    ActualSize,
    CaptureDelay,
    Seconds,
    CountDown,
    PortalNotOwnFile,
    KeyCombinationShared,
    DesktopShortcutBound,
    ScreenCaptureExtent,
    WholeDesktop,
    ScreenUnderPointer,

    // The editor on the viewer tab, and opening a picture.
    SelectTool,
    SelectToolTip,
    ArrowTool,
    ArrowToolTip,
    LineTool,
    LineToolTip,
    RectangleTool,
    RectangleToolTip,
    EllipseTool,
    EllipseToolTip,
    PenTool,
    PenToolTip,
    HighlighterTool,
    HighlighterToolTip,
    TextTool,
    TextToolTip,
    StepTool,
    StepToolTip,
    MaskTool,
    MaskToolTip,
    PixelateTool,
    PixelateToolTip,
    CropTool,
    CropToolTip,
    ChooseColour,
    LineWidth,
    FontSize,
    BlockSize,
    UndoMark,
    RedoMark,
    DeleteMark,
    RemoveAnnotations,
    OpenPicture,
    PictureFiles,
    PictureUnreadable,
    RedactionNote,
    EmptyCrop,
    OutputsChanged,
    PictureFitsNoOutputs,
};
Q_ENUM_NS(TextKey)

enum class KeyUse {
    MainWindow,     // a text of the main window
    OptionsDialog,  // a text of the options dialog
    MailDialog,     // a text of the send-mail dialog
    Dialogs,        // a text of both the options and the send-mail dialogs
    Message,        // a message, looked up when it is shown
    ScannerDialogs, // a text of the scanner's dialogs, looked up when they open
    HelpPage,       // the file name of the user guide in that language
    AboutBox,       // a text of the About box
    SaveDialog,     // a file type or the file name the save dialog offers
};

struct KeyText {
    TextKey name;
    QStringView key; // as the language file spells it: "F100"
    KeyUse use;
    QStringView french;
};

// Every text, in the order of TextKey, which is the increasing order of the language file's keys.
std::span<const KeyText> keyTable();

// The entry of `name`.
const KeyText& keyText(TextKey name);

// The language file's key of `name` ("F100").
QString storedKey(TextKey name);

// The built-in French text of `name`.
QString frenchText(TextKey name);

// The name of the language file's key `key`; nothing for a key that is not in the table.
std::optional<TextKey> textKeyOf(QStringView key);

// The built-in French text of the language file's key `key`; empty for a key that is not in the
// table.
QString builtInText(QStringView key);

} // namespace Lang

} // namespace glanzer
