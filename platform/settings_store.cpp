#include "platform/settings_store.h"

#include "platform/atomic_file.h"
#include "platform/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

struct Value {
    QString name;
    QString text;
};

struct Key {
    QString path;
    std::vector<Value> values;
};

// Values may hold anything a user types, so line breaks and backslashes are escaped;
// names also escape '=' since it ends the name.
QString escape(const QString& in, bool isName) {
    const auto plain = [isName](QChar c) {
        return c != u'\\' && c != u'\n' && c != u'\r' && !(isName && c == u'=');
    };
    if (std::all_of(in.begin(), in.end(), plain) && !(isName && in.startsWith(u'[')))
        return in;
    QString out;
    out.reserve(in.size());
    for (QChar c : in) {
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else if (isName && c == u'=')
            out += u"\\e";
        else if (isName && c == u'[' && out.isEmpty())
            out += u"\\b";
        else
            out += c;
    }
    return out;
}

QString unescape(QStringView in) {
    if (!in.contains(u'\\'))
        return in.toString();
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        QChar c = in[i];
        if (c != u'\\' || i + 1 == in.size()) {
            out += c;
            continue;
        }
        QChar n = in[++i];
        if (n == u'n')
            out += u'\n';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'e')
            out += u'=';
        else if (n == u'b')
            out += u'[';
        else
            out += n;
    }
    return out;
}

// Finds the first unescaped '=' of a line: the end of the value name.
qsizetype nameEnd(QStringView line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\')
            ++i;
        else if (line[i] == u'=')
            return i;
    }
    return -1;
}

// A value name as the case-insensitive comparison of names sees it: each character folded
// on its own (a pair of surrogates as the one character it encodes).
QString foldedName(const QString& name) {
    QString folded = name;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar c = folded.at(i);
        if (c.isHighSurrogate() && i + 1 < folded.size() && folded.at(i + 1).isLowSurrogate()) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, folded.at(i + 1)));
            if (QChar::requiresSurrogates(f)) {
                folded[i] = QChar(QChar::highSurrogate(f));
                folded[i + 1] = QChar(QChar::lowSurrogate(f));
            }
            ++i;
        } else if (const QChar f = c.toCaseFolded(); f != c) {
            folded[i] = f;
        }
    }
    return folded;
}

// The text of the settings file; empty when it is missing, unreadable or not a regular file.
QString readText(const QString& filePath) {
    QFile file(filePath);
    if (!openRegularFile(file))
        return {};
    // A settings file is a few hundred bytes; anything huge is not ours and is read only in part.
    return QString::fromUtf8(file.read(4 * 1024 * 1024));
}

// One line of the file: a key's header "[path]", a value "name=text" (both still escaped),
// or anything else, which is passed over.
struct Line {
    enum class Kind { Other, KeyHeader, Value };
    Kind kind = Kind::Other;
    QStringView keyPath;
    QStringView name;
    QStringView text;
};

Line parseLine(QStringView line) {
    if (line.endsWith(u'\r'))
        line.chop(1);
    if (line.startsWith(u'[') && line.endsWith(u']') && line.size() > 2)
        return {Line::Kind::KeyHeader, line.mid(1, line.size() - 2), {}, {}};
    const qsizetype eq = nameEnd(line);
    if (eq <= 0)
        return {};
    return {Line::Kind::Value, {}, line.left(eq), line.mid(eq + 1)};
}

std::vector<Key> load(const QString& filePath) {
    std::vector<Key> keys;
    const QString text = readText(filePath);
    Key* current = nullptr;
    // Where each name of the current key is: a name given again keeps its first place and
    // takes the last text, found without comparing it with every earlier name.
    std::unordered_map<QString, std::size_t> places;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        const Line line = parseLine(raw);
        if (line.kind == Line::Kind::KeyHeader) {
            keys.push_back(Key{line.keyPath.toString(), {}});
            current = &keys.back();
            places.clear();
            continue;
        }
        if (current == nullptr || line.kind != Line::Kind::Value)
            continue;
        QString name = unescape(line.name);
        const auto [place, isNew] = places.try_emplace(foldedName(name), current->values.size());
        if (isNew)
            current->values.push_back(Value{std::move(name), unescape(line.text)});
        else
            current->values[place->second].text = unescape(line.text);
    }
    return keys;
}

// What a lookup found: whether the key exists and, when asked for, the text of one value.
struct Found {
    bool key = false;
    std::optional<QString> text;
};

// Looks `name` up under `keyPath` without building the whole file: only the first key of that
// path counts, and in it the last line of that name, as when the file is loaded whole. An
// empty name only looks for the key.
Found lookUp(const QString& filePath, QStringView keyPath, QStringView name) {
    Found found;
    const QString text = readText(filePath);
    bool inside = false;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        const Line line = parseLine(raw);
        if (line.kind == Line::Kind::KeyHeader) {
            if (inside)
                break;
            inside = !found.key && line.keyPath.compare(keyPath, Qt::CaseInsensitive) == 0;
            found.key = found.key || inside;
            if (inside && name.isEmpty())
                break;
            continue;
        }
        if (!inside || line.kind != Line::Kind::Value)
            continue;
        // Most names hold no escape and are compared where they lie.
        const bool same = line.name.contains(u'\\')
                              ? unescape(line.name).compare(name, Qt::CaseInsensitive) == 0
                              : line.name.compare(name, Qt::CaseInsensitive) == 0;
        if (same)
            found.text = unescape(line.text);
    }
    return found;
}

bool save(const QString& filePath, const std::vector<Key>& keys) {
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QString text;
    for (const Key& key : keys) {
        text += QStringLiteral("[") + key.path + QStringLiteral("]\n");
        for (const Value& v : key.values) {
            text += escape(v.name, true);
            text += u'=';
            text += escape(v.text, false);
            text += u'\n';
        }
        text += u'\n';
    }
    // Written whole to a temporary file and renamed only once every byte is in: a crash or a
    // full disk leaves the old file as it was.
    const QByteArray bytes = text.toUtf8();
    AtomicFile file(filePath);
    return file.open() && file.write(bytes.constData(), std::size_t(bytes.size())) && file.commit();
}

Key* findKey(std::vector<Key>& keys, const QString& path) {
    for (Key& key : keys)
        if (key.path.compare(path, Qt::CaseInsensitive) == 0)
            return &key;
    return nullptr;
}

QString normalisedPath(QString path) {
    while (path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

} // namespace

QString SettingsStore::defaultFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/glanzer/registry.ini");
}

SettingsStore::SettingsStore()
    : m_filePath(defaultFilePath()) {}

SettingsStore::SettingsStore(QString filePath)
    : m_filePath(std::move(filePath)) {}

bool SettingsStore::contains(const QString& name) const {
    return !name.isEmpty() && lookUp(m_filePath, normalisedPath(m_keyPath), name).text.has_value();
}

bool SettingsStore::createKey(const QString& sub) {
    const QString path = normalisedPath(m_keyPath) + u'\\' + sub;
    if (lookUp(m_filePath, path, {}).key)
        return true;
    std::vector<Key> keys = load(m_filePath);
    keys.push_back(Key{path, {}});
    return save(m_filePath, keys);
}

bool SettingsStore::write(const QString& name, const QString& text) {
    std::vector<Key> keys = load(m_filePath);
    const QString path = normalisedPath(m_keyPath);
    Key* key = findKey(keys, path);
    if (key == nullptr) {
        keys.push_back(Key{path, {}});
        key = &keys.back();
    }
    auto it = std::find_if(key->values.begin(), key->values.end(),
                           [&](const Value& v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (it != key->values.end())
        it->text = text;
    else
        key->values.push_back(Value{name, text});
    return save(m_filePath, keys);
}

QString SettingsStore::read(const QString& name) const {
    if (name.isEmpty())
        return {};
    return lookUp(m_filePath, normalisedPath(m_keyPath), name).text.value_or(QString());
}
