// What the program makes of the Screenshot portal's answers: the request path it listens on,
// which files count as temporary, and the picture, failure and clean-up for each answer.
#include "platform/portal_screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace glanzer;

namespace {

// The path is the portal's fixed prefix, then the caller's bus name without its leading colon and
// with dots turned into underscores, then the token: ":1.42" with "tok" gives
// ".../request/1_42/tok".
TEST(PortalAnswer, RequestPathFollowsTheBusName) {
    EXPECT_EQ(PortalScreenshot::requestPath(QStringLiteral(":1.42"), QStringLiteral("tok")),
              QStringLiteral("/org/freedesktop/portal/desktop/request/1_42/tok"));
    // A name with two dots shows that every dot is replaced, not only the first.
    EXPECT_EQ(PortalScreenshot::requestPath(QStringLiteral(":12.7.3"), QStringLiteral("glanzer0a")),
              QStringLiteral("/org/freedesktop/portal/desktop/request/12_7_3/glanzer0a"));
}

// A file counts as temporary only when it lies strictly below one of the folders, matched on whole
// path components.
TEST(PortalAnswer, TemporaryFolders) {
    // One folder is given with a trailing slash and one without, so both spellings must be matched
    // the same way.
    const QStringList folders{QStringLiteral("/tmp"), QStringLiteral("/run/user/1000/")};
    const struct {
        const char* file;
        bool temporary;
    } cases[] = {
        {"/tmp/out.png", true},
        {"/tmp/a/b.png", true},
        {"/run/user/1000/shot.png", true},
        {"/tmp", false},
        {"/tmp/", false},
        {"/tmpfoo/out.png", false},
        {"/home/user/Pictures/out.png", false},
        {"/run/user/10000/out.png", false},
    };
    // "/tmp" and "/tmp/" are the folder itself, not a file in it. "/tmpfoo" and "/run/user/10000"
    // share a text prefix with a folder but not a path component.
    for (const auto& c : cases)
        EXPECT_EQ(PortalScreenshot::liesIn(QString::fromLatin1(c.file), folders), c.temporary) << c.file;
    // With no temporary folders, no file counts as temporary.
    EXPECT_FALSE(PortalScreenshot::liesIn(QStringLiteral("/tmp/out.png"), {}));
}

// Builds a results map like the portal's, holding only the "uri" entry.
QVariantMap answerWith(const QString& uri) {
    return {{QStringLiteral("uri"), uri}};
}

// Any nonzero response is a failure: 1 reads as Cancelled and every other code here as Refused. A
// success with no address or a non-file address gives NotLocalFile. A local file that does not
// exist gives NotPicture.
TEST(PortalAnswer, RefusalsAndAddressesThatAreNoFile) {
    const struct {
        uint response;
        QVariantMap results;
        GrabReport report;
    } cases[] = {
        {1, {}, GrabReport::Cancelled},
        {2, {}, GrabReport::Refused},
        {7, {}, GrabReport::Refused},
        {0, {}, GrabReport::NotLocalFile},
        {0, answerWith(QStringLiteral("http://127.0.0.1/shot.png")), GrabReport::NotLocalFile},
        {0, answerWith(QStringLiteral("file:///nowhere/shot.png")), GrabReport::NotPicture},
    };
    for (const auto& c : cases) {
        const PortalScreenshot::Outcome outcome = PortalScreenshot::readAnswer(c.response, c.results);
        EXPECT_EQ(outcome.report, c.report) << c.response;
        // No failing answer carries a picture.
        EXPECT_TRUE(outcome.picture.isNull());
    }
}

// A picture the portal would have written, in `folder`.
QString writePicture(const QString& folder, const QByteArray& format) {
    // The picture is 40 by 30 with one differently coloured pixel at (3, 4), so a read-back shows
    // that the pixels were kept and not just the size.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    picture.setPixel(3, 4, qRgb(250, 1, 2));
    const QString file = folder + QStringLiteral("/shot.") + QString::fromLatin1(format);
    // The format is passed to the save and also forms the extension, e.g. "shot.png".
    picture.save(file, format.constData());
    return file;
}

// QTemporaryDir places its folder under the system temporary path, so the answer's file counts as
// temporary and is removed once it has been loaded.
TEST(PortalAnswer, TemporaryPicturesAreReadThenDeleted) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString png = writePicture(temporary.path(), "png");
    const PortalScreenshot::Outcome read =
        PortalScreenshot::readAnswer(0, answerWith(QUrl::fromLocalFile(png).toString()));
    EXPECT_EQ(read.report, GrabReport::Done);
    EXPECT_EQ(read.picture.size(), QSize(40, 30));
    EXPECT_EQ(read.picture.pixel(3, 4), qRgb(250, 1, 2));
    // The loaded picture keeps the RGB32 format it was written with.
    EXPECT_EQ(read.picture.format(), QImage::Format_RGB32);
    EXPECT_FALSE(QFile::exists(png));
}

// decideAnswer works only on the response code and the results map. It yields the report and, on
// success, the local path to read, without looking at any file.
TEST(PortalAnswer, AnswersDecidedWithoutTouchingAFile) {
    const struct {
        const char* what;
        uint response;
        QVariantMap results;
        GrabReport report;
        // The expected path is empty in every case whose report is not Done.
        QString file;
    } cases[] = {
        {"cancelled", 1, answerWith(QStringLiteral("file:///tmp/a.png")), GrabReport::Cancelled, {}},
        {"refused", 3, answerWith(QStringLiteral("file:///tmp/a.png")), GrabReport::Refused, {}},
        {"a local file", 0, answerWith(QStringLiteral("file:///tmp/a.png")), GrabReport::Done,
         QStringLiteral("/tmp/a.png")},
        {"escaped", 0, answerWith(QStringLiteral("file:///tmp/Capture%20d%27%C3%A9cran.png")),
         GrabReport::Done, QStringLiteral("/tmp/Capture d'écran.png")},
        {"dots in the path", 0, answerWith(QStringLiteral("file:///tmp/x/../y/./a.png")), GrabReport::Done,
         QStringLiteral("/tmp/y/a.png")},
        {"no address", 0, {}, GrabReport::NotLocalFile, {}},
        {"an address that is no text", 0, {{QStringLiteral("uri"), 42}}, GrabReport::NotLocalFile, {}},
        {"an address in a list",
         0,
         {{QStringLiteral("uri"), QStringList{QStringLiteral("file:///tmp/a.png")}}},
         GrabReport::NotLocalFile,
         {}},
        {"another host's file",
         0,
         answerWith(QStringLiteral("file://example.org/tmp/a.png")),
         GrabReport::NotLocalFile,
         {}},
        {"a relative address", 0, answerWith(QStringLiteral("file:a.png")), GrabReport::NotLocalFile, {}},
        {"a NUL inside", 0, answerWith(QStringLiteral("file:///tmp/a%00.png")), GrabReport::NotLocalFile, {}},
        {"empty", 0, answerWith(QString()), GrabReport::NotLocalFile, {}},
    };
    // Percent escapes are decoded into the path, and "." and ".." segments are resolved, so
    // "/tmp/x/../y/./a.png" becomes "/tmp/y/a.png". An address that is not a single text, names
    // another host, is relative, is empty or decodes to a NUL is refused as NotLocalFile.
    for (const auto& c : cases) {
        const PortalScreenshot::Answer answer = PortalScreenshot::decideAnswer(c.response, c.results);
        EXPECT_EQ(answer.report, c.report) << c.what;
        EXPECT_EQ(answer.file, c.file) << c.what;
    }
}

// mayTake is given the file's mode, its owner and the user's id (1000 here). Only a regular file
// owned by that user passes, whatever its permission bits.
TEST(PortalAnswer, OnlyARegularFileOfTheUsersOwnIsTaken) {
    const struct {
        const char* what;
        mode_t mode;
        uid_t owner;
        bool taken;
    } cases[] = {
        {"regular, own", S_IFREG | 0600, 1000, true},
        {"regular, read-only, own", S_IFREG | 0400, 1000, true},
        {"regular, another's", S_IFREG | 0644, 1001, false},
        {"regular, root's", S_IFREG | 0644, 0, false},
        {"FIFO", S_IFIFO | 0600, 1000, false},
        {"socket", S_IFSOCK | 0600, 1000, false},
        {"link", S_IFLNK | 0777, 1000, false},
        {"folder", S_IFDIR | 0700, 1000, false},
        {"character device", S_IFCHR | 0666, 1000, false},
        {"block device", S_IFBLK | 0660, 1000, false},
    };
    // A root-owned file is refused like any other owner's, so owner id zero gets no special
    // treatment.
    for (const auto& c : cases)
        EXPECT_EQ(PortalScreenshot::mayTake(c.mode, c.owner, 1000), c.taken) << c.what;
}

// A UNIX socket listening at `path` while it lives.
class ListeningSocket {
public:
    // Binds and listens on a UNIX stream socket so that a socket file exists at the path. Any
    // failure leaves m_fd at -1.
    explicit ListeningSocket(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The name plus its terminating NUL must fit in sun_path. The address was
        // zero-initialised, so the copied name is already NUL-terminated.
        if (size_t(name.size()) >= sizeof(address.sun_path))
            return;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // bind is what creates the socket file. If bind or listen fails, the descriptor is closed
        // here and reset below, so the destructor does not close it again.
        if (m_fd >= 0 && (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                          ::listen(m_fd, 1) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ListeningSocket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool listening() const { return m_fd >= 0; }

private:
    // A value of -1 means no open socket, which is what listening() tests.
    int m_fd = -1;
};

// Each entry is a file that readAnswer must neither load nor delete: text that is no picture, a
// FIFO, a socket, a symbolic link, a folder, another user's file and a missing file.
TEST(PortalAnswer, AnythingButAPictureOfTheUsersOwnIsLeftInPlace) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const auto path = [&](const char* name) { return temporary.filePath(QLatin1String(name)); };

    QFile text(path("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
    text.close();
    // Opening a FIFO for reading blocks until a writer appears, so this case only finishes if the
    // file is rejected by its type first.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.png")).constData(), 0600), 0);
    const ListeningSocket socket(path("socket.png"));
    ASSERT_TRUE(socket.listening());
    const QString picture = writePicture(temporary.path(), "png");
    // The link points at a real picture of the user's own, so it can only be refused for being a
    // link, not for its target.
    ASSERT_TRUE(QFile::link(picture, path("link.png")));
    ASSERT_TRUE(QDir(temporary.path()).mkdir(QStringLiteral("folder.png")));
    // Another's picture needs the right to give a file away: root's.
    const bool asRoot = ::geteuid() == 0;
    // The file is only created when running as root; otherwise its case is skipped below.
    const QString others = temporary.filePath(QStringLiteral("others.png"));
    if (asRoot) {
        ASSERT_TRUE(QFile::copy(picture, others));
        // Handing the copy to another uid needs root, which is why both this step and the case
        // below depend on asRoot.
        ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
    }

    const struct {
        QString file;
        GrabReport report;
    } cases[] = {
        {path("text.png"), GrabReport::NotPicture},    {path("fifo.png"), GrabReport::NotOwnFile},
        {path("socket.png"), GrabReport::NotOwnFile},  {path("link.png"), GrabReport::NotOwnFile},
        {path("folder.png"), GrabReport::NotOwnFile},  {others, GrabReport::NotOwnFile},
        {path("missing.png"), GrabReport::NotPicture},
    };
    for (const auto& c : cases) {
        // Without root the file was never made, so checking it would test a missing file against
        // the wrong report.
        if (c.file == others && !asRoot)
            continue;
        const PortalScreenshot::Outcome outcome =
            PortalScreenshot::readAnswer(0, answerWith(QUrl::fromLocalFile(c.file).toString()));
        EXPECT_EQ(outcome.report, c.report) << c.file.toStdString();
        EXPECT_TRUE(outcome.picture.isNull()) << c.file.toStdString();
        // lstat reports the link itself rather than its target, so a removed link is seen as
        // removed.
        struct stat after {};
        // Every file except the missing one must still exist after the answer is read.
        EXPECT_EQ(::lstat(QFile::encodeName(c.file).constData(), &after) == 0, c.file != path("missing.png"))
            << c.file.toStdString() << " removed";
    }
    // The link's target is the user's picture: untouched too.
    EXPECT_TRUE(QFile::exists(picture));
}

// A folder of this test's own outside every temporary folder: the build tree, or the home
// folder when the checkout itself lies in a temporary one.
QString keptFolderBase() {
    // The candidates are the test binary's folder, then the home folder. Canonical paths resolve
    // links, so a build tree reached through a link into a temporary folder is still recognised.
    const QStringList temporary = PortalScreenshot::temporaryFolders();
    for (const QString& base : {QCoreApplication::applicationDirPath(), QDir::homePath()}) {
        const QString clean = QFileInfo(base).canonicalFilePath();
        // liesIn only counts files strictly below a folder, so "/x" is appended to test the base
        // as a would-be child. This also catches a base that is itself a temporary folder.
        if (!PortalScreenshot::liesIn(clean + QStringLiteral("/x"), temporary) &&
            QFileInfo(clean).isWritable())
            return clean;
    }
    // An empty result makes the test below skip.
    return {};
}

// A picture outside every temporary folder is read, but its file stays where it is.
TEST(PortalAnswer, FilesElsewhereAreLeftWhereTheyAre) {
    // A desktop that saves its screenshots for the user keeps them.
    const QString base = keptFolderBase();
    if (base.isEmpty())
        GTEST_SKIP() << "neither the build tree nor the home folder lies outside the temporary folders";
    // QTemporaryDir replaces the XXXXXX suffix with a unique name and removes the folder when kept
    // goes out of scope.
    QTemporaryDir kept(base + QStringLiteral("/glanzer-portal-XXXXXX"));
    ASSERT_TRUE(kept.isValid());
    const QString png = writePicture(kept.path(), "png");
    const PortalScreenshot::Outcome read =
        PortalScreenshot::readAnswer(0, answerWith(QUrl::fromLocalFile(png).toString()));
    EXPECT_EQ(read.report, GrabReport::Done);
    // Done with the file still present: only temporary files are deleted after reading.
    EXPECT_TRUE(QFile::exists(png));
}

} // namespace
