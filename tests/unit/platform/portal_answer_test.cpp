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

using namespace glanzer;

namespace {

TEST(PortalAnswer, RequestPathFollowsTheBusName) {
    EXPECT_EQ(PortalScreenshot::requestPath(QStringLiteral(":1.42"), QStringLiteral("tok")),
              QStringLiteral("/org/freedesktop/portal/desktop/request/1_42/tok"));
    EXPECT_EQ(PortalScreenshot::requestPath(QStringLiteral(":12.7.3"), QStringLiteral("glanzer0a")),
              QStringLiteral("/org/freedesktop/portal/desktop/request/12_7_3/glanzer0a"));
}

TEST(PortalAnswer, TemporaryFolders) {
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
    for (const auto& c : cases)
        EXPECT_EQ(PortalScreenshot::liesIn(QString::fromLatin1(c.file), folders), c.temporary) << c.file;
    EXPECT_FALSE(PortalScreenshot::liesIn(QStringLiteral("/tmp/out.png"), {}));
}

QVariantMap answerWith(const QString& uri) {
    return {{QStringLiteral("uri"), uri}};
}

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
        EXPECT_TRUE(outcome.picture.isNull());
    }
}

// A picture the portal would have written, in `folder`.
QString writePicture(const QString& folder, const QByteArray& format) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    picture.setPixel(3, 4, qRgb(250, 1, 2));
    const QString file = folder + QStringLiteral("/shot.") + QString::fromLatin1(format);
    picture.save(file, format.constData());
    return file;
}

TEST(PortalAnswer, TemporaryFilesAreReadThenDeletedWhateverTheyHold) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString png = writePicture(temporary.path(), "png");
    const PortalScreenshot::Outcome read =
        PortalScreenshot::readAnswer(0, answerWith(QUrl::fromLocalFile(png).toString()));
    EXPECT_EQ(read.report, GrabReport::Done);
    EXPECT_EQ(read.picture.size(), QSize(40, 30));
    EXPECT_EQ(read.picture.pixel(3, 4), qRgb(250, 1, 2));
    EXPECT_EQ(read.picture.format(), QImage::Format_RGB32);
    EXPECT_FALSE(QFile::exists(png));

    const QString text = temporary.filePath(QStringLiteral("shot.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture\n");
    file.close();
    const PortalScreenshot::Outcome notPicture =
        PortalScreenshot::readAnswer(0, answerWith(QUrl::fromLocalFile(text).toString()));
    EXPECT_EQ(notPicture.report, GrabReport::NotPicture);
    EXPECT_FALSE(QFile::exists(text));
}

// A folder of this test's own outside every temporary folder: the build tree, or the home
// folder when the checkout itself lies in a temporary one.
QString keptFolderBase() {
    const QStringList temporary = PortalScreenshot::temporaryFolders();
    for (const QString& base : {QCoreApplication::applicationDirPath(), QDir::homePath()}) {
        const QString clean = QFileInfo(base).canonicalFilePath();
        if (!PortalScreenshot::liesIn(clean + QStringLiteral("/x"), temporary) &&
            QFileInfo(clean).isWritable())
            return clean;
    }
    return {};
}

TEST(PortalAnswer, FilesElsewhereAreLeftWhereTheyAre) {
    // A desktop that saves its screenshots for the user keeps them.
    const QString base = keptFolderBase();
    if (base.isEmpty())
        GTEST_SKIP() << "neither the build tree nor the home folder lies outside the temporary folders";
    QTemporaryDir kept(base + QStringLiteral("/glanzer-portal-XXXXXX"));
    ASSERT_TRUE(kept.isValid());
    const QString png = writePicture(kept.path(), "png");
    const PortalScreenshot::Outcome read =
        PortalScreenshot::readAnswer(0, answerWith(QUrl::fromLocalFile(png).toString()));
    EXPECT_EQ(read.report, GrabReport::Done);
    EXPECT_TRUE(QFile::exists(png));
}

} // namespace
