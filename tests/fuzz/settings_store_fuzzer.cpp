// The settings store over any file: whatever the file held before, every value written reads
// back as written, from the same store and from a new one, until a later write replaces it
// (names match case-insensitively). Nothing it reads makes it fail.
#include "fuzz_support.h"

#include "platform/settings_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <vector>

using namespace glanzer;

namespace {

const std::array<QString, 3> keyPaths = {
    QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer"),
    QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer\\Mail"),
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Glanzer"),
};

const std::array<QString, 5> knownNames = {QStringLiteral("clé1"), QStringLiteral("Langu"),
                                           QStringLiteral("MailSMTP"), QStringLiteral("CLÉ1"),
                                           QStringLiteral("[Section]")};

struct Written {
    std::size_t keyPath;
    QString name;
    QString text;
};

// The value a name last received under a key path, as the store must give it back.
const Written* lastWrite(const std::vector<Written>& written, std::size_t keyPath, const QString& name) {
    for (auto it = written.rbegin(); it != written.rend(); ++it)
        if (it->keyPath == keyPath && it->name.compare(name, Qt::CaseInsensitive) == 0)
            return &*it;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("registry.ini"));
    FuzzedDataProvider input(data, size);

    QFile::remove(path);
    if (input.ConsumeBool()) {
        const std::string before = input.ConsumeRandomLengthString(2048);
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    file.write(before.data(), qint64(before.size())) == qint64(before.size()),
                "the earlier file can be written");
    }

    SettingsStore store(path);
    std::vector<Written> written;
    for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step) {
        const std::size_t keyPath = input.ConsumeIntegralInRange<std::size_t>(0, keyPaths.size() - 1);
        store.setKeyPath(keyPaths[keyPath]);
        QString name = input.ConsumeBool()
                           ? knownNames[input.ConsumeIntegralInRange<std::size_t>(0, knownNames.size() - 1)]
                           : takeText(input, 32);
        if (name.isEmpty())
            name = QStringLiteral("=");
        const QString text = takeText(input);
        require(store.write(name, text), "a write succeeds");
        written.push_back({keyPath, name, text});
        require(store.read(name) == text, "a value reads back at once");
        require(store.contains(name), "a written value exists");
    }

    SettingsStore later(path);
    for (const Written& w : written) {
        later.setKeyPath(keyPaths[w.keyPath]);
        require(later.read(w.name) == lastWrite(written, w.keyPath, w.name)->text,
                "every value reads back from a new store as last written");
    }
    return 0;
}
