// The Screenshot portal's answer, any response code and any results: a decision or a refusal,
// never a crash. A decided file is absolute, clean and whole; an answer naming a file of the
// fuzzer's own folder is read through, and only a picture there is ever removed.
#include "fuzz_support.h"

#include "platform/portal_screenshot.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

#include <array>

using namespace glanzer;

namespace {

// The files an answer may name in the fuzzer's folder, made anew before each answer.
const std::array<const char*, 4> ownFiles = {"shot.png", "text.png", "fifo.png", "link.png"};

// The files are removed first because a run may have removed shot.png, and the fifo and the link
// cannot be made over an existing name. This leaves a real 8×6 PNG, a file of plain text named
// .png, a named pipe, and a symbolic link to the picture.
void makeOwnFiles(const QDir& folder) {
    for (const char* name : ownFiles)
        QFile::remove(folder.filePath(QLatin1String(name)));
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(folder.filePath(QStringLiteral("shot.png")), "PNG");
    QFile text(folder.filePath(QStringLiteral("text.png")));
    if (text.open(QIODevice::WriteOnly))
        text.write("not a picture");
    ::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("fifo.png"))).constData(), 0600);
    QFile::link(folder.filePath(QStringLiteral("shot.png")), folder.filePath(QStringLiteral("link.png")));
}

QString address(FuzzedDataProvider& input, const QDir& folder) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return takeText(input);
    case 1:
        return QStringLiteral("file://") + takeText(input);
    case 2:
        return QUrl::fromLocalFile(
                   folder.filePath(QLatin1String(
                       ownFiles[input.ConsumeIntegralInRange<std::size_t>(0, ownFiles.size() - 1)])))
            .toString();
    default:
        return QStringLiteral("file://") + folder.path() + u'/' + takeText(input, 32);
    }
}

// Values of many types, so that "uri" may turn out to be no text at all. Only when depth is above
// 0 can a nested map be chosen. Starting at 2, nesting therefore stops two maps down.
QVariant value(FuzzedDataProvider& input, const QDir& folder, int depth) {
    switch (input.ConsumeIntegralInRange(0, depth > 0 ? 6 : 5)) {
    case 0:
        return address(input, folder);
    case 1:
        return input.ConsumeIntegral<int>();
    case 2:
        return input.ConsumeBool();
    case 3:
        return QByteArray::fromStdString(input.ConsumeRandomLengthString(64));
    case 4:
        return QStringList{address(input, folder), takeText(input)};
    case 5:
        return input.ConsumeFloatingPoint<double>();
    default: {
        QVariantMap nested;
        nested.insert(takeText(input, 8), value(input, folder, depth - 1));
        return nested;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir temporary;
    static const QDir folder(temporary.path());
    FuzzedDataProvider input(data, size);

    // Half the time the code is one of 0 to 3, so that 0 and 1 come often. Otherwise it can be any
    // uint.
    const uint response =
        input.ConsumeBool() ? input.ConsumeIntegralInRange<uint>(0, 3) : input.ConsumeIntegral<uint>();
    QVariantMap results;
    const int entries = input.ConsumeIntegralInRange(0, 4);
    // Half of the keys are "uri". Inserting the same key again replaces the earlier value, so the
    // last "uri" wins.
    for (int i = 0; i < entries; ++i)
        results.insert(input.ConsumeBool() ? QStringLiteral("uri") : takeText(input, 16),
                       value(input, folder, 2));

    const PortalScreenshot::Answer answer = PortalScreenshot::decideAnswer(response, results);
    if (response == 1)
        require(answer.report == GrabReport::Cancelled, "1 is a cancel");
    else if (response != 0)
        require(answer.report == GrabReport::Refused, "any code but 0 and 1 is a refusal");
    else
        require(answer.report == GrabReport::Done || answer.report == GrabReport::NotLocalFile,
                "an answer of 0 names a local file or none");
    // So far only decideAnswer has run, and no file has been touched.
    if (answer.report != GrabReport::Done) {
        require(answer.file.isEmpty(), "a refusal names no file");
        return 0;
    }
    // A "uri" held as bytes, a list or a map must not lead to Done.
    require(results.value(QStringLiteral("uri")).typeId() == QMetaType::QString, "the address is a text");
    require(answer.file.startsWith(u'/'), "the file is absolute");
    require(!answer.file.contains(QChar(u'\0')), "the file's name is whole");
    require(answer.file == QDir::cleanPath(answer.file), "the file's path is clean");

    // Files outside the fuzzer's folder are never read, so readAnswer touches only what
    // makeOwnFiles made.
    if (!answer.file.startsWith(folder.path() + u'/'))
        return 0;
    // Made afresh right before reading, since an earlier run may have removed the picture.
    makeOwnFiles(folder);
    const PortalScreenshot::Outcome outcome = PortalScreenshot::readAnswer(response, results);
    require((outcome.report == GrabReport::Done) == !outcome.picture.isNull(), "a picture only when done");
    const QString shot = folder.filePath(QStringLiteral("shot.png"));
    for (const char* name : ownFiles) {
        const QString file = folder.filePath(QLatin1String(name));
        // lstat looks at link.png itself, not at its target, so a removed link counts as missing
        // even while shot.png remains.
        struct stat status {};
        const bool present = ::lstat(QFile::encodeName(file).constData(), &status) == 0;
        // Only shot.png may be gone, and only when it was named directly and read as Done. An
        // answer naming link.png must leave both files in place.
        require(present || (file == shot && outcome.report == GrabReport::Done && answer.file == shot),
                "only the picture named is removed");
    }
    return 0;
}
