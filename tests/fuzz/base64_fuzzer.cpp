// Base64 of any bytes: the text is Qt's own encoding cut into lines of 40 data characters
// (the padding straight after the last one, uncounted), Qt's strict decoder gives the bytes
// back, and appending gives the same text after what was there.
#include "fuzz_support.h"

#include "mail/base64.h"

using namespace glanzer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string before = input.ConsumeRandomLengthString(64);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));

    const QByteArray text = Base64::EncodeBase64(bytes);
    QByteArray joined;
    qsizetype from = 0;
    for (qsizetype crlf = text.indexOf("\r\n"); crlf >= 0; crlf = text.indexOf("\r\n", from)) {
        require(crlf - from == 40, "every line but the last holds 40 characters and ends with CR LF");
        joined += text.sliced(from, 40);
        from = crlf + 2;
    }
    const QByteArray last = text.sliced(from);
    const qsizetype firstPad = last.indexOf('=');
    const qsizetype padding = firstPad < 0 ? 0 : last.size() - firstPad;
    require(last.size() - padding <= 40, "the last line holds at most 40 data characters");
    require(padding == 0 || last.size() > padding, "the padding follows a data character on its line");
    joined += last;
    require(!joined.contains('\r') && !joined.contains('\n'), "no line break but CR LF after 40 characters");
    require(joined == bytes.toBase64(), "the text is Qt's Base64 once the line breaks are out");
    const auto decoded = QByteArray::fromBase64Encoding(joined, QByteArray::AbortOnBase64DecodingErrors);
    require(decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && decoded.decoded == bytes,
            "Qt's strict decoder gives the bytes back");

    QByteArray appended(before.data(), qsizetype(before.size()));
    Base64::AppendBase64(appended, bytes);
    require(appended == QByteArray(before.data(), qsizetype(before.size())) + text,
            "appending gives the same text after what was there");
    return 0;
}
