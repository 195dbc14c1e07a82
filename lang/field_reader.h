#pragma once

#include <QStringList>
#include <QStringView>

#include <optional>

namespace glanzer {

namespace Lang {

// Reads a language file's text field by field, as comma-separated sequential input does.
//
// - A field ends at a comma or at the end of a line (CR LF, a lone LF or a lone CR).
// - Blanks (spaces and tabs) before a field are skipped; blanks at the end of an unquoted
//   field are dropped.
// - A field that starts with a double quote runs to the next double quote, over commas and
//   line ends; the quotes are not part of it, and anything between the closing quote and the
//   next comma or line end is dropped. A quote that is never closed runs to the end of the text.
// - An empty line gives an empty field, and so does a comma at the end of a line.
// - A double quote inside an unquoted field is an ordinary character.
//
// Fields are views into the text given to the constructor, which must outlive the reader.
class FieldReader {
public:
    explicit FieldReader(QStringView text)
        : m_text(text) {}

    // The next field, or nothing once the text is used up.
    std::optional<QStringView> next();

private:
    bool atDelimiter() const;
    void skipDelimiter();

    QStringView m_text;
    qsizetype m_pos = 0;
    bool m_fieldPending = false; // a comma was read: one more field follows, even at the end
};

// Every field of `text`, in order.
QStringList readFields(QStringView text);

} // namespace Lang

} // namespace glanzer
