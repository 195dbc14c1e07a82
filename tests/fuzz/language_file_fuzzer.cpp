// The language file's reader on any bytes: its UTF-8 test agrees with Qt's decoder, the text
// is decoded as that test says, the file reads as the same text, and its languages and their
// entries can be read.
#include "fuzz_support.h"

#include "lang/language_file.h"
#include "lang/text_decoding.h"
#include "lang/windows1252.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

using namespace glanzer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("glanzerlang.ini"));
    const QByteArrayView bytes(data, qsizetype(size));

    // Stateless: a sequence cut short at the end is an error, not a wait for more bytes.
    QStringDecoder qtUtf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString asUtf8 = qtUtf8(bytes);
    const bool utf8 = Lang::isValidUtf8(bytes);
    require(utf8 == !qtUtf8.hasError(), "isValidUtf8 agrees with Qt's UTF-8 decoder");

    const QString text = Lang::decodeLanguageFile(bytes);
    require(text == (utf8 ? asUtf8 : Windows1252::decode(bytes)),
            "the text is the UTF-8 (without its byte-order mark) or else the Windows-1252 reading");

    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                file.write(bytes.toByteArray()) == bytes.size(),
            "the language file can be written");
    file.close();
    require(Lang::readLanguageFile(path) == text, "the file reads as its decoded bytes");

    const QStringList names = Lang::languageNames(text);
    require(names.size() <= Lang::maxLanguages, "at most maxLanguages languages");
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString next = i + 1 < names.size() ? names[i + 1] : QString();
        for (const QString& entry : Lang::sectionEntries(text, names[i], next))
            require(!entry.isEmpty(), "a section holds no empty entry");
    }
    return 0;
}
