/*
 * Splits text into fields separated by commas or line ends. FieldReader keeps its position and its
 * pending-comma flag from one next call to the next, and readFields calls next until it returns
 * nothing, converting each view into a string.
 */
#include "lang/field_reader.h"

namespace glanzer {

namespace Lang {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

} // namespace

bool FieldReader::atDelimiter() const {
    // Callers reach this only while m_pos is inside the text, so the index is always valid.
    const QChar c = m_text[m_pos];
    return c == u',' || c == u'\n' || c == u'\r';
}

void FieldReader::skipDelimiter() {
    if (m_pos == m_text.size())
        return;
    const QChar c = m_text[m_pos++];
    if (c == u',')
        m_fieldPending = true;
    else if (c == u'\r' && m_pos < m_text.size() && m_text[m_pos] == u'\n')
        ++m_pos;
}

std::optional<QStringView> FieldReader::next() {
    // Without the pending flag, a comma at the very end would lose its trailing empty field: "a,"
    // reads as "a" and then "".
    if (m_pos == m_text.size() && !m_fieldPending)
        return std::nullopt;
    m_fieldPending = false;

    while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
        ++m_pos;

    QStringView field;
    if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
        const qsizetype start = m_pos + 1;
        qsizetype end = m_text.indexOf(u'"', start);
        if (end < 0)
            end = m_text.size();
        field = m_text.sliced(start, end - start);
        // An unclosed quote leaves end at the text's size, and min keeps m_pos from passing the
        // end.
        m_pos = std::min(end + 1, m_text.size());
        while (m_pos < m_text.size() && !atDelimiter())
            ++m_pos;
    } else {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && !atDelimiter())
            ++m_pos;
        qsizetype end = m_pos;
        while (end > start && isBlank(m_text[end - 1]))
            --end;
        field = m_text.sliced(start, end - start);
    }
    // A comma sets the pending flag here, and CR LF is consumed as one line end so that it does
    // not give an extra empty field.
    skipDelimiter();
    return field;
}

QStringList readFields(QStringView text) {
    QStringList fields;
    FieldReader reader(text);
    while (const auto field = reader.next())
        fields << field->toString();
    return fields;
}

} // namespace Lang

} // namespace glanzer
